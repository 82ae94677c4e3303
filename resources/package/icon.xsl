<?xml version="1.0" encoding="UTF-8"?>
<!-- The application icon, drawn from the logo artwork (../logo.svg): its emblem,
     in the editor's title colour on the editor's background. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:svg="http://www.w3.org/2000/svg" xmlns="http://www.w3.org/2000/svg">
  <xsl:output method="xml" indent="yes" encoding="UTF-8"/>
  <xsl:template match="/">
    <svg width="300" height="300" viewBox="0 0 300 300" version="1.1">
      <title>Velmora</title>
      <rect x="6" y="6" width="288" height="288" rx="54" fill="#1d1e20"/>
      <path fill="#e4e4e7" transform="matrix(0.8,0,0,0.8,30,30)" d="{//svg:path[@id='emblem']/@d}"/>
    </svg>
  </xsl:template>
</xsl:stylesheet>
