-- The plug-in's control input named name: its number among the plug-in's
-- controls (what Ardour's Lua calls take) and its port index (what an
-- automation parameter names). They differ for the controls after the audio ports.
function controlNamed (processor, name)
  local plugin = processor:to_insert ():plugin (0)
  local ordinal = 0
  for j = 0, plugin:parameter_count () - 1 do
    if plugin:parameter_is_control (j) then
      if plugin:parameter_is_input (j) and plugin:parameter_label (j) == name then return ordinal, j end
      ordinal = ordinal + 1
    end
  end
  error ("no control named " .. name)
end
