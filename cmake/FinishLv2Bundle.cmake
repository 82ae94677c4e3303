# Completes the TTL files JUCE's LV2 helper writes into the bundle: defines the
# terms it leaves undefined and drops those it misfiles. Runs after the helper
# on every build of the LV2 target:
#   cmake -DBUNDLE=<Velmora.lv2> -DHOMEPAGE=<url> -P FinishLv2Bundle.cmake

# dsp.ttl keeps lv2:portProperty on the choice and toggle parameters: LV2
# declares it for ports only, but JUCE's LV2 hosting reads a parameter's choices
# and on/off kind from it. A toggle is described by lv2:toggled alone; JUCE
# also marks it an enumeration, a second term out of its domain.
file(READ "${BUNDLE}/dsp.ttl" dsp)
string(REPLACE "lv2:portProperty lv2:enumeration , lv2:toggled ;" "lv2:portProperty lv2:toggled ;" dsp "${dsp}")
# The maintainer's homepage and address are empty (the product's page and
# contact are given below).
string(REGEX REPLACE "\n\t\tfoaf:(homepage|mbox) <> ;" "" dsp "${dsp}")
if(NOT dsp MATCHES "doap:Project")
    string(APPEND dsp "
<${PLUGIN_URI}>
	a lv2:ReverbPlugin , doap:Project ;
	doap:homepage <${HOMEPAGE}> ;
	doap:license <http://spdx.org/licenses/GPL-3.0-or-later> .

# The keys of the plug-in's saved state (presets and host sessions).
plug:StateString
	a rdf:Property ;
	rdfs:label \"state\" ;
	rdfs:comment \"The plug-in's whole state, as its own encoded text.\" .

plug:Program
	a rdf:Property ;
	rdfs:label \"program\" ;
	rdfs:comment \"The index of the plug-in's current program.\" .
")
endif()
file(WRITE "${BUNDLE}/dsp.ttl" "${dsp}")

# ui.ttl: the options interface is extension data the editor provides, not a
# feature it asks of the host, and noUserResize is no extension data (the
# editor is resizable: ui:resize).
file(READ "${BUNDLE}/ui.ttl" ui)
string(REPLACE "\t\tui:noUserResize ,\n" "" ui "${ui}")
string(REGEX REPLACE "(lv2:optionalFeature\n\t\t[^\n]*\n)\t\topts:interface ,\n" "\\1" ui "${ui}")
file(WRITE "${BUNDLE}/ui.ttl" "${ui}")
