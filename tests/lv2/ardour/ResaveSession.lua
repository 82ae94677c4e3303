-- ardour7-lua ResaveSession.lua <session folder>
-- Opens a session with Velmora on its track "Verb" and saves it again, so
-- that the plug-in writes the state it restored.
local dir = arg[1]
AudioEngine:set_backend ("JACK", "", "")
assert (load_session (dir, "velmora"), "the session does not open")
local processor = Session:route_by_name ("Verb"):nth_plugin (0)
assert (not processor:isnil (), "the plug-in is gone")
print ("plugin " .. processor:display_name ())
Session:save_state ("", false, false, false, false, false)
close_session ()
print ("saved")
