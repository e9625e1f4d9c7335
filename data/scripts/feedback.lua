-- Feedback of a level: its music, a warning while the row of waiting pieces fills up, and the birds,
-- which fly while the player is doing well and stay away when the row is nearly full.
--
-- Everything here only looks and listens: nothing in it draws from the game's random numbers or
-- changes the course of play. The one mark it leaves on the player's record is that the level was
-- played in danger (the level's own state), which costs the sun medal.

-- Music tracks as the application registers them: 0 is the main menu's.
local BONUS_TRACK = 5
local FIRST_TRACK, LAST_TRACK = 1, 5
-- A level's track plays a little under the menu's, so the pieces and the warnings sit on top of it
-- (both are made at the same loudness).
local LEVEL_VOLUME = 0.75
-- Volume steps per update (100 updates a second): about 2.5 s to come in, 1 s for a track of another
-- place to give way.
local FADE_IN = 0.003
local FADE_OUT_SWITCH = 0.0075
-- Under the win's fanfare, the level's closing effects and the statistics after them the track dips to
-- this volume within about 0.3 s (steps per ms).
local DUCK_VOLUME = 0.35
local DUCK_STEP = 0.0015

-- The warning: from this share of the row taken the free slots light up, yellow turning red.
local WARN_FROM = 0.65
-- The warning sound plays when the row passes this share, again only after it has fallen back under
-- WARN_RESET; in danger it repeats every DANGER_REPEAT ms.
local WARN_SOUND_AT = 0.8
local WARN_RESET = 0.7
local DANGER_REPEAT = 1200
local SLOTS = 43
local SLOT_WIDTH = 20
local WARN_LAYER = 101
local WARN_GROUP = 1
local WARN_REFRESH = 50 -- ms between two redraws of the lights

local globals = nil
local music = nil
local track = -1
local playing = false
local last_state = -1
local warned = false
local danger_wait = 0
local bird_wait = 0
local warn_id = nil
local warn_wait = 0
local warn_time = 0
local dot = nil
local ducked = -1 -- the volume the track is being brought down from, -1 when it is not

-- The place's track: the first two places share the first pair of tunes, the next two the second; a
-- place by night takes the night tune of its pair. Bonus levels have their own.
local function level_track(level)
	if level:is_bonus() then
		return BONUS_TRACK
	end
	local place = level:get_location()
	if place < 1 then
		place = 1
	end
	local pair = math.floor((place - 1) / 2) % 2
	local night = 0
	if level:is_night() then
		night = 1
	end
	return FIRST_TRACK + pair * 2 + night
end

-- The level's track comes in from silence (or rises again when it still plays from the level
-- before); the other level tracks give way.
local function start_music()
	if music == nil or track < 0 then
		return
	end
	for t = FIRST_TRACK, LAST_TRACK do
		if t ~= track then
			music:fade_out(t, true, FADE_OUT_SWITCH)
		end
	end
	if music:is_playing(track) then
		music:set_song_max_volume(track, LEVEL_VOLUME)
	else
		-- Started at a maximum of 0 so not one buffer sounds at full volume before the fade.
		music:set_song_max_volume(track, 0)
		music:play(track, 0, false)
		music:set_song_max_volume(track, LEVEL_VOLUME)
	end
	music:fade_in(track, FADE_IN)
	playing = true
	ducked = -1
end

local function step_duck(ms)
	if ducked < 0 or music == nil or not playing then
		return
	end
	ducked = ducked - DUCK_STEP * ms
	if ducked <= DUCK_VOLUME then
		ducked = DUCK_VOLUME
	end
	-- As the track's maximum, so the win flow's fade back up stops there: the statistics' counting and
	-- medals come next, and the track stays low until the next level raises it.
	music:set_song_max_volume(track, ducked)
	if ducked == DUCK_VOLUME then
		ducked = -1
	end
end

-- A loss: the play state turns the track down under its "try again?" box (it keeps playing, so the
-- wait is not silent); the level raises it again if it starts again.
local function lose_music()
	playing = false
	ducked = -1
end

-- One light per free slot of the row, from its filled end to the right edge of the water.
local function draw_warning(system, full)
	system:clear_particles()
	if full < WARN_FROM or dot == nil then
		return
	end
	local taken = math.floor(full * SLOTS + 0.5)
	local y = globals.water_line - 14
	-- 0 at the start of the warning, 1 when the row is full.
	local k = (full - WARN_FROM) / (1 - WARN_FROM)
	if k > 1 then
		k = 1
	end
	local pulse = 0.5 + 0.5 * math.sin(warn_time / 1000 * 6.283 * (1 + 2 * k))
	local alpha = math.floor(110 + 110 * pulse)
	local green = math.floor(220 * (1 - k))
	for slot = taken, SLOTS - 1 do
		local p = particle_class(dot, vector2(slot * SLOT_WIDTH + SLOT_WIDTH / 2, y), 0, 0)
		p.color = color(255, green, 40, alpha)
		p.scale = 0.8 + 0.4 * pulse
		system:emit(WARN_GROUP, p)
	end
end

function warning_init(system)
end

function warning_update(system, ms)
end

function controller_init(controller)
	globals = globals_class()
	music = globals.music
	dot = image_class("IMAGE_PARTICLE_DOT")
	warn_id = controller:add_system("warning_init", "warning_update", WARN_LAYER)
	local level = globals.level
	if level ~= nil then
		track = level_track(level)
		start_music()
		last_state = level:get_state()
	end
end

local function is_end(state)
	return state == level_class.win or state == level_class.lose or state == level_class.ending
end

-- The level changed its state: it begins (again, after a loss), play runs, or the level ends.
local function on_state(level, old, new)
	if new == level_class.before_start then
		warned = false
		start_music()
		return
	end
	local ended = is_end(new)
	if old == level_class.before_start and new == level_class.normal then
		play_sound("SOUND_LEVEL_START")
	end
	if not ended then
		-- Also when playing: a lost level's track was turned down under the box (the level may have
		-- been continued from its save, lost, with the track just started).
		if not playing or is_end(old) then
			start_music()
		end
		return
	end
	local lost = new == level_class.lose or (new == level_class.ending and not level:is_winning())
	if lost and not level:is_bonus() then
		lose_music()
	elseif new == level_class.ending and playing and music ~= nil then
		-- The fade in, if still running, stops here; the dip takes over.
		music:fade_in(track, 0)
		ducked = LEVEL_VOLUME
	end
end

local function update_danger(level, full, ms)
	local state = level:get_state()
	if state == level_class.danger then
		-- Every step: a level started again begins with a clean record.
		globals.player:feedback_occur()
		danger_wait = danger_wait - ms
		if danger_wait <= 0 then
			danger_wait = DANGER_REPEAT
			play_sound("SOUND_DANGER")
		end
		return
	end
	danger_wait = 0
	if state == level_class.normal then
		if full >= WARN_SOUND_AT and not warned then
			warned = true
			play_sound("SOUND_DANGER")
		elseif full < WARN_RESET then
			warned = false
		end
	end
end

function controller_update(controller, ms)
	if globals == nil then
		return
	end
	local level = globals.level
	local pipeline = globals.pipeline
	if level == nil or pipeline == nil then
		return
	end
	local state = level:get_state()
	if state ~= last_state then
		on_state(level, last_state, state)
		last_state = state
	end
	local full = pipeline:get_full_percents()
	local in_play = state == level_class.normal or state == level_class.danger
	if not in_play then
		full = 0
	end
	update_danger(level, full, ms)
	step_duck(ms)

	warn_time = warn_time + ms
	warn_wait = warn_wait - ms
	if warn_wait <= 0 then
		warn_wait = WARN_REFRESH
		local system = controller:get_system(warn_id)
		if system ~= nil then
			draw_warning(system, full)
		end
	end

	bird_wait = bird_wait + ms
	if bird_wait >= 1000 then
		bird_wait = 0
		local birds = globals.bird_controller
		if birds ~= nil then
			birds:disable(pipeline:get_full_percents() > 0.8)
		end
	end
end
