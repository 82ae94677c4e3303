-- ardour7-lua CheckSession.lua <session folder> <control name>
-- Reopens the session MakeSession.lua saved and prints what it finds: the
-- automation's points and mode, the value the plug-in's port is given when the
-- playhead is moved to 0.75 s, and Decay.
local dir, name = arg[1], arg[2]
AudioEngine:set_backend ("JACK", "", "")
assert (load_session (dir, "velmora"), "the session does not open")
local track = Session:route_by_name ("Verb")
assert (not track:isnil (), "the track is gone")
local processor = track:nth_plugin (0)
assert (not processor:isnil (), "the plug-in is gone")
print ("plugin " .. processor:display_name ())

local plugin = processor:to_insert ():plugin (0)
local function controlNamed (wanted)
  for j = 0, plugin:parameter_count () - 1 do
    if plugin:parameter_is_control (j) and plugin:parameter_is_input (j) and plugin:parameter_label (j) == wanted then return j end
  end
  error ("no control named " .. wanted)
end

local index = controlNamed (name)
local list, events = ARDOUR.LuaAPI.plugin_automation (processor, index)
for e in events:events ():iter () do print (string.format ("point %d %g", e.when:samples (), e.value)) end
local control = processor:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, index), false)
print ("playing " .. tostring (control:automation_state () == ARDOUR.AutoState.Play))
Session:request_locate (36000, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (500000)
print (string.format ("port at 0.75 s %g", ARDOUR.LuaAPI.get_processor_param (processor, index, true)))
print (string.format ("decay %g", ARDOUR.LuaAPI.get_processor_param (processor, controlNamed ("Decay"), true)))
close_session ()
