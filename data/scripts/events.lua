-- The game's event hooks: the game calls these global functions by name while it runs.
-- A hook may be left empty; a missing one costs a line in the log and nothing else.

-- How long (ms) the pointer rests on a play-screen button before its hint may show.
local HINT_DELAY = 800

function main()
end

-- A level's info panel has been set up.
function hint_main()
	for _, id in ipairs({controls.button_pufferfish, controls.button_snail, controls.button_hammerfish,
			controls.button_octopus, controls.button_nextice}) do
		set_control_pause(id, HINT_DELAY)
	end
end

function on_widget_click(id, x, y, flag)
end

function on_mouse_click(id, x, y, cursor, flag)
end

-- The pointer rested on a control for its hint delay.
function on_mouse_hold(id, x, y, flag)
end

function on_end_level(level)
	if level:is_winning() then
		play_sound("SOUND_LEVEL_WIN")
	else
		play_sound("SOUND_LEVEL_LOSE")
	end
end

-- A pearl taken from the board rings; pearls earned by score tick like the counter.
function on_pearl_count_changed(zero, count, from_board)
	if from_board then
		play_sound("SOUND_PEARL")
	else
		play_sound("SOUND_SCORE")
	end
end

function on_pearl_creation(id)
	play_sound("SOUND_PEARL_APPEAR")
end

-- Each tool its own sound, by the code of the creature that works it.
local TOOL_SOUNDS = {[1] = "SOUND_PUFF", [2] = "SOUND_HAMMER", [4] = "SOUND_OCTOPUS"}

function on_bonus_used(code)
	local sound = TOOL_SOUNDS[code]
	if sound ~= nil then
		play_sound(sound)
	end
end

function on_mouse_enter(id, cursor)
end

function on_create_element(id, element)
end

function on_drop_element(id, element)
end

function on_pickup_element(id, element, fits, on_water)
	play_sound("SOUND_ELEMENT_PICK")
end

-- A piece that found its place clicks in; one that missed says nothing and floats back.
function on_insert_element(id, element, inserted)
	if inserted then
		play_sound("SOUND_ELEMENT_INSERT")
	end
end

-- A creature set free by a bonus has splashed into the water (its id, e.g. "crab").
function on_drop_in_water(animal)
	play_sound("SOUND_SPLASH")
end

-- The first birds of a session point out that they can be caught; later ones fly by unannounced,
-- and none is announced to a player who switched hints off.
local BIRD_HINTS = 2
local bird_hints_shown = 0

-- A bird has been in the sky long enough to be noticed: its control id and where it is.
function on_bird_created(id, x, y)
	if bird_hints_shown >= BIRD_HINTS or not show_hints() then
		return
	end
	bird_hints_shown = bird_hints_shown + 1
	set_hint_font("FONT_TEXT")
	add_hint_to_control(id, local_string("$420"), vector2(x, y), 200, 44, 300, 2500, false, false, true)
end
