-- The index Ardour gives the plug-in's control input named name.
function controlNamed (processor, name)
  local plugin = processor:to_insert ():plugin (0)
  for j = 0, plugin:parameter_count () - 1 do
    if plugin:parameter_is_control (j) and plugin:parameter_is_input (j) and plugin:parameter_label (j) == name then return j end
  end
  error ("no control named " .. name)
end
