-- The help window's two pages: "init" builds the first (how to play: the pipeline, the board, the fire
-- and Next), "second_init" the second (pearls, the wood, the tools and the medals). Each page lays out
-- its pictures and texts and keeps a small demonstration running by chaining actions: a finished
-- action names the function that adds the next ones.

local TEXT_COLOR = color(11, 79, 122, 255)
local TITLE_COLOR = color(255, 255, 255, 255)
local NOTE_COLOR = color(23, 85, 127, 255)

-- Layers, lowest first.
local BACK, BOARD, PIECE, PEARL, EFFECT, HAND = 0, 10, 20, 30, 40, 50

-- The board patch: cell (c, r) begins 20c, 35r pixels from its origin.
local BOARD_X, BOARD_Y = 600, 330
local BOARD_ORIGIN_X, BOARD_ORIGIN_Y = BOARD_X + 4, BOARD_Y + 4
-- The second page's board; its pearl sits on cell 5:1 (it points up: its centre is 23 pixels below
-- its top).
local PEARL_BOARD_Y = 120
local PEARL_CELL_X, PEARL_CELL_Y = 5, 1
-- The pipeline: its water runs at this height.
local PIPE_X, PIPE_Y = 540, 118
-- The fireplace (its flame stands on the stones) and the Next button of the panel, on the first page.
-- The button is shown as a picture of the panel: it sits in a framed cut-out of the panel's well,
-- under a caption, so it is never taken for a button of this window.
local FIRE_X, FIRE_Y = 640, 560
local NEXT_X, NEXT_Y = 836, 600
local INSET_X, INSET_Y = NEXT_X - 33, NEXT_Y - 33
-- Where the hand rests between its moves.
local REST_X, REST_Y = 960, 520

local function image(w, id, layer, x, y)
	return w:get_image(w:add_image(id, layer, vector2(x, y), 0))
end

-- Text in a box at the left of the page.
local function paragraph(w, text, y, height)
	w:add_text(text, vector2(64, y), TEXT_COLOR, "FONT_TEXT", vector2(440, height), 60)
end

local function frame(w, title)
	image(w, "IMAGE_HELP_BACK", BACK, 0, 0)
	w:add_text(title, vector2(64, 70), TITLE_COLOR, "FONT_HEADER")
end

-- Where a piece picture goes so that its mask cell (mc, mr) covers board cell (bc, br) of a board
-- patch whose origin is at (ox, oy); the picture's mask cell (0, 0) starts at (6, 6). Both cells must
-- point the same way (column + row both even or both odd).
local function on_board(mc, mr, bc, br, oy)
	oy = oy or BOARD_ORIGIN_Y
	return vector2(BOARD_ORIGIN_X + 20 * bc - 6 - 20 * mc, oy + 35 * br - 6 - 35 * mr)
end

-- A piece riding the pipeline: its cells in row 2 of the mask sit in the water.
local function in_pipe(x)
	return vector2(x, PIPE_Y + 30 - 76)
end

local function fade_in(p, ms)
	p.alpha = 0
	add_alpha_action(p, 255, ms, "", 0)
end

-- Chained actions call global functions: this one takes a faded picture away.
function drop(w, p)
	w:remove_image(p)
end

-- A ring that grows and fades where something happened.
local function splash(w, x, y)
	local ring = image(w, "IMAGE_HELP_RING", EFFECT, x - 48, y - 48)
	ring.scale = 0.4
	add_scale_action(ring, 1.3, 500, "", 0)
	add_alpha_action(ring, 0, 500, "drop", 0)
end

-- ---- Page 1: pick a piece off the pipeline, turn it, set it into the board; burn one; call the next. ----

local page = {}

function init(w)
	page = {}
	frame(w, "$604 ")
	paragraph(w, "$605 ", 120, 100)
	paragraph(w, "$606 ", 230, 100)
	paragraph(w, "$607 ", 350, 100)
	paragraph(w, "$624 ", 470, 60)
	w:add_text("$608 ", vector2(64, 650), NOTE_COLOR, "FONT_SMALL")
	image(w, "IMAGE_HELP_PIPE", BOARD, PIPE_X, PIPE_Y)
	image(w, "IMAGE_HELP_BOARD", BOARD, BOARD_X, BOARD_Y)
	local arrow = image(w, "IMAGE_HELP_ARROW", EFFECT, 900, 262)
	arrow.angle = -1.5707
	image(w, "IMAGE_HELP_FIREPLACE", BOARD, FIRE_X - 20, FIRE_Y + 40)
	page.fire = image(w, "IMAGE_HELP_FIRE", PIECE - 2, FIRE_X, FIRE_Y - 36)
	w:add_text("$630 ", vector2(INSET_X + 4, INSET_Y - 6), NOTE_COLOR, "FONT_SMALL")
	image(w, "IMAGE_HELP_PANEL", BOARD, INSET_X, INSET_Y)
	page.next = image(w, "IMAGE_HELP_NEXT", BOARD, NEXT_X, NEXT_Y)
	w:add_text("$721 ", vector2(NEXT_X + 36, NEXT_Y + 23), color(255, 255, 255, 255), "FONT_DEFAULT")
	drift(w, nil, "IMAGE_HELP_PIECE3")
	start_demo(w)
end

-- Pieces that only pass along the pipeline behind the demonstration. As in a level, the pieces come
-- in at the right and float towards the fire's end at the left.
function drift(w, p, id)
	if p then
		w:remove_image(p)
	end
	local piece = image(w, id, PIECE - 1, PIPE_X + 330, in_pipe(0).y)
	fade_in(piece, 400)
	add_move_action(piece, vector2(PIPE_X - 60, piece.pos.y), 6000, "drift", 0, id)
	add_delayed_call_action(piece, "drift_out", 5000)
end

function drift_out(w, p)
	add_alpha_action(p, 0, 1000, "", 0)
end

function start_demo(w)
	page.hand = page.hand or image(w, "IMAGE_HELP_HAND", HAND, REST_X, REST_Y)
	local piece = image(w, "IMAGE_HELP_PIECE1", PIECE, PIPE_X + 300, in_pipe(0).y)
	page.first = piece
	fade_in(piece, 300)
	add_move_action(piece, vector2(PIPE_X + 150, piece.pos.y), 1800, "grab_first", 0)
	add_move_action(page.hand, vector2(PIPE_X + 210, PIPE_Y + 70), 1800, "", 0)
end

-- The hand holds the piece by the middle of its cells.
local function hand_at(p)
	return vector2(p.x + 60, p.y + 88)
end

local function carry(w, p, to, ms, next_function)
	add_move_action(p, to, ms, next_function, 0)
	add_move_action(page.hand, hand_at(to), ms, "", 0)
end

function grab_first(w, p)
	splash(w, p.pos.x + 66, p.pos.y + 93)
	carry(w, p, on_board(1, 2, 4, 1), 1200, "placed_first")
end

function placed_first(w, p)
	splash(w, p.pos.x + 66, p.pos.y + 93)
	add_delayed_call_action(p, "bring_second", 600)
end

function bring_second(w, p)
	local piece = image(w, "IMAGE_HELP_PIECE2", PIECE, PIPE_X + 300, in_pipe(0).y)
	page.second = piece
	fade_in(piece, 300)
	add_move_action(piece, vector2(PIPE_X + 110, piece.pos.y), 1500, "grab_second", 0)
	add_move_action(page.hand, vector2(PIPE_X + 170, PIPE_Y + 70), 1500, "", 0)
end

function grab_second(w, p)
	splash(w, p.pos.x + 66, p.pos.y + 93)
	carry(w, p, vector2(p.pos.x + 80, p.pos.y + 120), 900, "turn_second")
end

-- Two turns of the right button, shown as the piece spinning in the hand, then back into line.
function turn_second(w, p)
	add_rotate_action(p, 120, 500, "turn_again", 250)
end

function turn_again(w, p)
	add_rotate_action(p, 360, 700, "set_second", 250)
end

function set_second(w, p)
	p.angle = 0
	-- Mask cells 2:2, 3:2, 4:2 and 3:1 onto board cells 8:2, 9:2, 10:2 and 9:1.
	carry(w, p, on_board(2, 2, 8, 2), 900, "placed_second")
end

function placed_second(w, p)
	splash(w, p.pos.x + 86, p.pos.y + 90)
	add_delayed_call_action(p, "bring_unwanted", 700)
end

-- A piece that fits nowhere: into the fire with it. The fire flares and then burns low for a while
-- before it can take the next one.
function bring_unwanted(w, p)
	local piece = image(w, "IMAGE_HELP_PIECE3", PIECE, PIPE_X + 300, in_pipe(0).y)
	page.unwanted = piece
	fade_in(piece, 300)
	add_move_action(piece, vector2(PIPE_X + 130, piece.pos.y), 1500, "grab_unwanted", 0)
	add_move_action(page.hand, vector2(PIPE_X + 190, PIPE_Y + 70), 1500, "", 0)
end

function grab_unwanted(w, p)
	splash(w, p.pos.x + 66, p.pos.y + 93)
	carry(w, p, vector2(FIRE_X - 20, FIRE_Y - 70), 1400, "burn_unwanted")
end

function burn_unwanted(w, p)
	page.unwanted = nil
	add_scale_action(p, 0.2, 600, "", 0)
	add_alpha_action(p, 0, 600, "drop", 0)
	splash(w, FIRE_X + 40, FIRE_Y + 20)
	local fire = page.fire
	add_scale_action(fire, 1.25, 300, "fire_low", 0)
	add_move_action(page.hand, vector2(NEXT_X + 70, NEXT_Y + 40), 1400, "", 500)
	add_delayed_call_action(page.hand, "press_next", 2100)
end

function fire_low(w, p)
	add_scale_action(p, 1, 300, "", 0)
	add_alpha_action(p, 70, 400, "", 0)
	add_alpha_action(p, 255, 800, "", 3200)
end

-- Next: the button goes down under the hand and the next piece rushes in.
function press_next(w, p)
	splash(w, NEXT_X + 55, NEXT_Y + 17)
	page.next.alpha = 150
	add_alpha_action(page.next, 255, 400, "", 0)
	local piece = image(w, "IMAGE_HELP_PIECE4", PIECE, PIPE_X + 300, in_pipe(0).y)
	page.rushed = piece
	fade_in(piece, 150)
	add_move_action(piece, vector2(PIPE_X + 20, piece.pos.y), 700, "", 0)
	add_move_action(page.hand, vector2(REST_X, REST_Y), 1200, "", 300)
	add_delayed_call_action(page.hand, "clear_demo", 2200)
end

function clear_demo(w, p)
	for _, key in ipairs({ "first", "second", "rushed" }) do
		if page[key] then
			add_alpha_action(page[key], 0, 600, "drop", 0)
			page[key] = nil
		end
	end
	add_delayed_call_action(page.hand, "start_demo", 900)
end

-- ---- Page 2: a pearl shows on the board, a piece collects it and the pearl feeds the wood; the
-- four tool creatures; the three medals of a level. ----

local TOOLS = {
	{ "IMAGE_HELP_PUFFERFISH", "$612 " },
	{ "IMAGE_HELP_HAMMERFISH", "$613 " },
	{ "IMAGE_HELP_SNAIL", "$614 " },
	{ "IMAGE_HELP_OCTOPUS", "$615 " },
}

-- In the order the level-complete window and the high scores show them.
local MEDALS = {
	{ "IMAGE_GUI_MEDALS_SUN", "$629 " },
	{ "IMAGE_GUI_MEDALS_STAR", "$628 " },
	{ "IMAGE_GUI_MEDALS_FISH", "$627 " },
}

-- The wood and its fireplace at the right, under the board.
local WOOD_X, WOOD_Y = 840, 292

function second_init(w)
	page = {}
	frame(w, "$609 ")
	paragraph(w, "$610 ", 120, 120)
	paragraph(w, "$625 ", 250, 60)
	paragraph(w, "$611 ", 320, 80)
	image(w, "IMAGE_HELP_BOARD", BOARD, BOARD_X, PEARL_BOARD_Y)
	image(w, "IMAGE_HELP_FIREPLACE", BOARD, WOOD_X - 170, WOOD_Y + 40)
	page.flame = image(w, "IMAGE_HELP_FIRE", PIECE, WOOD_X - 150, WOOD_Y - 36)
	page.light = image(w, "IMAGE_HELP_WOOD_LIGHT", BOARD, WOOD_X - 10, WOOD_Y - 10)
	page.light.alpha = 0
	page.wood = image(w, "IMAGE_HELP_WOOD", PIECE, WOOD_X, WOOD_Y)
	for i, tool in ipairs(TOOLS) do
		local x = 64 + (i - 1) * 232
		local creature = image(w, tool[1], PIECE, x, 410)
		creature.scale = 0.2
		creature.alpha = 0
		add_delayed_call_action(creature, "tool_appears", 300 * i)
		w:add_text(tool[2], vector2(x, 480), TEXT_COLOR, "FONT_TEXT", vector2(200, 60), 60)
	end
	w:add_text("$626 ", vector2(64, 575), TEXT_COLOR, "FONT_DEFAULT")
	for i, medal in ipairs(MEDALS) do
		local x = 64 + (i - 1) * 310
		local m = image(w, medal[1], PIECE, x, 590)
		add_delayed_call_action(m, "medal_gleam", 1500 + 700 * i)
		w:add_text(medal[2], vector2(x + 60, 598), TEXT_COLOR, "FONT_TEXT", vector2(236, 60), 60)
	end
	start_pearl(w)
end

function tool_appears(w, p)
	add_scale_action(p, 1, 500, "", 0)
	add_alpha_action(p, 255, 500, "", 0)
	add_delayed_call_action(p, "tool_bob", 1200)
end

-- The creatures bob gently, one after another.
function tool_bob(w, p)
	local y = p.pos.y
	add_move_action(p, vector2(p.pos.x, y - 8), 400, "tool_settle", 0)
end

function tool_settle(w, p)
	add_move_action(p, vector2(p.pos.x, p.pos.y + 8), 400, "", 0)
	add_delayed_call_action(p, "tool_bob", 4000)
end

-- The medals fade a little and come back, one after another.
function medal_gleam(w, p)
	add_alpha_action(p, 120, 400, "medal_back", 0)
end

function medal_back(w, p)
	add_alpha_action(p, 255, 400, "", 0)
	add_delayed_call_action(p, "medal_gleam", 3600)
end

function start_pearl(w)
	local cx = BOARD_ORIGIN_X + 20 * PEARL_CELL_X + 20
	local cy = PEARL_BOARD_Y + 4 + 35 * PEARL_CELL_Y + 23
	local pearl = image(w, "IMAGE_HELP_PEARL", PEARL, cx - 16, cy - 16)
	page.pearl = pearl
	pearl.scale = 0.1
	add_scale_action(pearl, 1, 600, "pearl_waits", 0)
	splash(w, cx, cy)
end

function pearl_waits(w, p)
	page.hand = page.hand or image(w, "IMAGE_HELP_HAND", HAND, 940, 200)
	local piece = image(w, "IMAGE_HELP_PIECE4", PIECE, 880, 160)
	page.piece = piece
	fade_in(piece, 300)
	page.hand.pos = vector2(piece.pos.x + 60, piece.pos.y + 88)
	-- Mask cells 2:2 and 3:2 onto board cells 5:1 and 6:1: the pearl's cell is covered.
	local to = on_board(2, 2, PEARL_CELL_X, PEARL_CELL_Y, PEARL_BOARD_Y + 4)
	add_move_action(piece, to, 1400, "pearl_taken", 300)
	add_move_action(page.hand, vector2(to.x + 60, to.y + 88), 1400, "", 300)
end

function pearl_taken(w, p)
	local pearl = page.pearl
	add_move_action(pearl, vector2(pearl.pos.x + 180, pearl.pos.y - 30), 700, "", 0)
	page.note = w:add_text("$616 ", vector2(BOARD_X + 280, PEARL_BOARD_Y + 30), NOTE_COLOR, "FONT_DEFAULT")
	add_move_action(page.hand, vector2(WOOD_X + 60, WOOD_Y + 50), 1400, "", 200)
	add_delayed_call_action(p, "pearl_to_wood", 1700)
end

-- The hand clicks the wood: the pearl goes into it and the fire grows.
function pearl_to_wood(w, p)
	local pearl = page.pearl
	add_move_action(pearl, vector2(WOOD_X + 34, WOOD_Y + 24), 500, "", 0)
	add_alpha_action(pearl, 0, 500, "", 0)
	splash(w, WOOD_X + 50, WOOD_Y + 40)
	add_alpha_action(page.light, 255, 300, "", 0)
	add_alpha_action(page.light, 0, 700, "", 700)
	add_scale_action(page.flame, 1.2, 600, "", 300)
	add_delayed_call_action(p, "pearl_again", 2000)
end

function pearl_again(w, p)
	w:remove_text(page.note)
	w:remove_image(page.pearl)
	page.pearl = nil
	add_scale_action(page.flame, 1, 600, "", 0)
	add_alpha_action(p, 0, 500, "drop", 0)
	add_move_action(page.hand, vector2(940, 200), 800, "", 0)
	add_delayed_call_action(page.hand, "restart_pearl", 900)
end

function restart_pearl(w, p)
	start_pearl(w)
end
