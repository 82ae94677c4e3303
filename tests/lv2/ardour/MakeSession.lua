-- ardour7-lua MakeSession.lua <session folder> <plug-in URI> <control name> [<first> <second>]
-- A session with one stereo track, Velmora on it, automation on one control
-- (first at the start, second a second later, in play mode; 10 and 90
-- unless given) and Decay set to 7 s.
local dir, uri, name = arg[1], arg[2], arg[3]
local first, second = tonumber (arg[4] or "10"), tonumber (arg[5] or "90")
dofile (debug.getinfo (1, "S").source:match ("^@(.*/)") .. "Controls.lua")
AudioEngine:set_backend ("JACK", "", "")
assert (create_session (dir, "velmora", 48000), "the session could not be made")
local track = Session:new_audio_track (2, 2, nil, 1, "Verb", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local processor = ARDOUR.LuaAPI.new_plugin (Session, uri, ARDOUR.PluginType.LV2, "")
assert (not processor:isnil (), "Ardour does not find the plug-in")
assert (track:add_processor_by_index (processor, 0, nil, true) == 0, "the plug-in could not be added")

local index, port = controlNamed (processor, name)
local list, events = ARDOUR.LuaAPI.plugin_automation (processor, index)
events:add (Temporal.timepos_t (0), first, false, false)
events:add (Temporal.timepos_t (48000), second, false, false)
local control = processor:to_automatable ():automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, port), false)
control:set_automation_state (ARDOUR.AutoState.Play)
ARDOUR.LuaAPI.set_processor_param (processor, controlNamed (processor, "Decay"), 7)

Session:save_state ("", false, false, false, false, false)
close_session ()
print ("saved")
