-- ardour7-lua CheckSession.lua <session folder> <control name> [<sample>]
-- Reopens the session MakeSession.lua saved and prints what it finds: the
-- automation's points and mode, the value the plug-in's port is given when the
-- playhead is moved to the sample (0.75 s unless given), and Decay.
local dir, name = arg[1], arg[2]
local at = tonumber (arg[3] or "36000")
dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "Controls.lua")
AudioEngine:set_backend ("JACK", "", "")
assert (load_session (dir, "velmora"), "the session does not open")
local track = Session:route_by_name ("Verb")
assert (not track:isnil (), "the track is gone")
local processor = track:nth_plugin (0)
assert (not processor:isnil (), "the plug-in is gone")
print ("plugin " .. processor:display_name ())

local index, port = controlNamed (processor, name)
local list, events = ARDOUR.LuaAPI.plugin_automation (processor, index)
for e in events:events ():iter () do print (string.format ("point %d %g", e.when:samples (), e.value)) end
local control = processor:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, port), false)
print ("playing " .. tostring (control:automation_state () == ARDOUR.AutoState.Play))
Session:request_locate (at, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
ARDOUR.LuaAPI.usleep (500000)
print (string.format ("port at %g s %g", at / 48000, ARDOUR.LuaAPI.get_processor_param (processor, index, true)))
print (string.format ("decay %g", ARDOUR.LuaAPI.get_processor_param (processor, controlNamed (processor, "Decay"), true)))
close_session ()
