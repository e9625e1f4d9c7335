// The creatures' components: choosing, turning, pausing, the fall into the water and moving.
#include "world/creatures/AnimalComponents.h"

#include <cmath>
#include <vector>

#include "board/CLevelView.h"
#include "board/CPipeline.h"
#include "core/Random.h"
#include "data/CSaveSchema.h"
#include "graphics/Image.h"
#include "shell/GameServices.h"
#include "world/SafeMath.h"
#include "world/WorldHooks.h"
#include "world/creatures/CWalkPath.h"

namespace tilvan
{

using Olvarn::Rand;

namespace
{

// The downward acceleration of every throw, in px/s². ThrowTime's 4800 and 1200 are 8 and 2 times
// this value, so a change here must be made there too.
constexpr float kThrowAcc = 600.0f;
// Landing points are kept between this x and kRightLanding, so a thrown creature comes down inside
// the scene.
constexpr int kLeftLanding = 30;
constexpr int kRightLanding = 770;
constexpr float kSceneWidth = 877.0f;

// The current level's water line, or 610 when no level view is open.
int WaterLine()
{
    CLevelView* level = CurrentLevelView();
    return level ? level->GetWaterLine() : 610;
}

CPipeline* LevelPipeline()
{
    CLevelView* level = CurrentLevelView();
    return level ? level->GetPipeline() : nullptr;
}

// Picks a point 30 to 129 px to a random side of x, then clamps it to the landing range. From x =
// 750 with a draw of 50 to the right, the target 830 becomes 770.
float LandingX(float x)
{
    const int sign = RandomSign();
    const float target = x + float(sign * (Rand() % 100 + 30));
    return std::min(std::max(target, float(kLeftLanding)), float(kRightLanding));
}

// A random vertical offset of a swim: none on an odd draw, else 10 to 40 up or down.
int SwimOffset()
{
    if (Rand() % 2 != 0)
        return 0;
    const int sign = RandomSign();
    return sign * (Rand() % 31 + 10);
}

// The edges of the swimming or walking range; true when one was hit (the creature then faces in).
bool AtEdge(CAnimal& a)
{
    // Half the pixel width lets the creature leave the scene wholly before it turns: a creature
    // 100 px wide turns past -50 or 927.
    const float half = float(a.PixelWidth()) / 2.0f;
    if (a.pos.x < -half) {
        a.dir = 1;
        a.pos.x = -half;
        return true;
    }
    if (a.pos.x > kSceneWidth + half) {
        a.dir = -1;
        a.pos.x = kSceneWidth + half;
        return true;
    }
    return false;
}

// Clamps a spent clock to 0 and reports whether any time is left. Movers return this value, so
// false ends their activity.
bool TimeLeft(float& time)
{
    if (time <= 0) {
        time = 0;
        return false;
    }
    return true;
}

} // namespace

int RandomSign()
{
    return Rand() % 2 != 0 ? 1 : -1;
}

// The rows the components save, each under its own element.
const save::CSaveSchema CCreeperController::kSchema{"creeper_controller", {}};
// Each list names, in the same order, the values that the class's Fields passes on.
const save::CSaveSchema CFishController::kSchema{"fish_controller", {"last_dy", "time", "y", "inited"}};
const save::CSaveSchema CCreeperMover::kSchema{"creeper_mover", {"acc", "time", "vel", "under_water"}};
const save::CSaveSchema CFishFall::kSchema{
    "fish_fall", {"d_up", "d_down", "acc", "target_scale", "max_time", "time", "vel", "d_scale", "is_underwater"}};
const save::CSaveSchema CFishMover::kSchema{"fish_mover", {"time", "vel", "state", "fall"}};
const save::CSaveSchema CSharkMover::kSchema{"shark_mover", {"time", "vel", "state", "fall"}};
const save::CSaveSchema COctopusMover::kSchema{"octopus_mover",
                                               {"time", "vel", "state", "cycle_time", "acc", "y", "fall"}};
const save::CSaveSchema CRotater::kSchema{"rotater", {"time", "is_half_turn"}};
const save::CSaveSchema CThinker::kSchema{"thinker", {"state", "time", "rep_left"}};

void RegisterAnimalComponentClasses()
{
    CCreeperController::Register();
    CFishController::Register();
    CCreeperMover::Register();
    CFishFall::Register();
    CFishMover::Register();
    CSharkMover::Register();
    COctopusMover::Register();
    CRotater::Register();
    CThinker::Register();
}

// When there is no image or no animation, ms is left untouched and false is returned, so callers
// keep their own fallback value.
bool CPicture::AnimationLength(float& ms) const
{
    Olvarn::Image* picture = mImage.GetImage();
    if (!picture || !picture->mAnimation)
        return false;
    ms = float(picture->mAnimation->mTotalAnimTime);
    return true;
}

void CActivity::Show(CPicture& picture)
{
    // The rows are read before the play pictures are loaded: a picture named in a row is found
    // when it is first shown.
    if (!picture.mImage.GetImage() && !picture.mImage.GetId().empty())
        picture.mImage.SetImage(picture.mImage.GetId());
    // The picture starts from its first frame each time it is shown, then the copy takes the
    // creature's scale and facing.
    picture.mImage.ResetTime();
    animal->image = picture.mImage;
    animal->image.SetScale(animal->scale);
    animal->ApplyFacing();
}

// Controllers.

void CController::SetWeights(int move, int turn, int think)
{
    // The weights become cumulative bounds for ChooseNext. Move 5, turn 3 and think 2 give bounds
    // 5 and 8 and a total of 10, so draws 0–4 move, 5–7 turn and 8–9 think.
    mMoveEnd = move;
    mTurnEnd = move + turn;
    total = move + turn + think;
}

bool CController::ChooseNext()
{
    if (total <= 0)
        return false;
    const int previous = animal->state;
    // Up to six draws try to pick a state other than the last one; if every draw repeats it, that
    // state is kept.
    for (int draw = 0; draw < 6; ++draw) {
        const int r = Rand() % total;
        animal->state = r < mMoveEnd ? 0 : r < mTurnEnd ? 1 : 2;
        if (animal->state != previous)
            break;
    }
    return true;
}

void CFishController::Update(float ms)
{
    if (animal->isfalling)
        return;
    if (!inited) {
        y = animal->pos.y;
        inited = true;
    }
    time += ms;
    const float s = animal->scale;
    // The bob's height and its rate both grow with the creature's scale; time is in ms.
    const float dy = s * amplitude * std::sin(time * s / 1000.0f * frequency * 6.1415f);
    // Only the change since the last step is added, so the bob rides on top of whatever else moves
    // pos.y instead of overwriting it.
    animal->pos.y += dy - last_dy;
    last_dy = dy;
}

// Rotater.

bool CRotater::Start()
{
    is_half_turn = false;
    // With a turn animation, the clock runs its length once before the facing flips. Without one,
    // the creature flips at once, and is_half_turn with a zero clock makes the next Update end the
    // turn.
    if (turn_image.AnimationLength(time)) {
        Show(turn_image);
    } else {
        time = 0;
        animal->dir = -animal->dir;
        is_half_turn = true;
        animal->image.AddFlags(CImage::STOP_ANIMATION);
    }
    return true;
}

bool CRotater::Update(float ms)
{
    time -= ms;
    if (time > 0)
        return true;
    // Second expiry: the backward half has played, so the turn is over.
    if (is_half_turn) {
        time = 0;
        return false;
    }
    // First expiry: the facing flips and the turn animation plays backwards for another full
    // length.
    is_half_turn = true;
    turn_image.AnimationLength(time);
    animal->dir = -animal->dir;
    animal->ApplyFacing();
    animal->image.AddFlags(CImage::BACKWARD_ANIMATION);
    animal->image.ResetTime();
    return true;
}

// Thinker.

float CThinker::DrawPause() const
{
    return float(DrawBetween(Rand(), min_pause, max_pause));
}

bool CThinker::Start()
{
    // rep_left is how many more pause rounds follow the first one; loading requires max_reps to be
    // at least 1.
    rep_left = SafeMod(Rand(), max_reps);
    state = 0;
    time = DrawPause();
    Show(pause_image);
    animal->image.AddFlags(CImage::STOP_ANIMATION);
    return true;
}

bool CThinker::Update(float ms)
{
    time -= ms;
    if (time > 0)
        return true;
    // Each round is a still pause (state 0), one pass of the pause animation (state 1), then
    // another still pause (state 2).
    switch (state) {
    case 0:
        // Zeroed first so that, without an animation, the playing phase ends on the next Update.
        time = 0;
        pause_image.AnimationLength(time);
        animal->image.RemoveFlags(CImage::STOP_ANIMATION);
        animal->image.ResetTime();
        state = 1;
        return true;
    case 1:
        time = DrawPause();
        animal->image.AddFlags(CImage::STOP_ANIMATION);
        state = 2;
        return true;
    case 2:
        // Post-decrement: rep_left 1 gives one more round, then 0 ends the thinking.
        if (rep_left-- > 0) {
            state = 0;
            time = DrawPause();
            return true;
        }
        time = 0;
        return false;
    default:
        return true;
    }
}

// The fall into the water.

float ThrowTime(float velY, float dy)
{
    // Solves dy = velY·t + 300·t² for the later root. For velY -200 and dy 100, disc is 640000 and
    // its root 800, so t = (800 + 400) / 1200 = 1 s. The negated test also catches NaN.
    const float disc = 4.0f * velY * velY + 4800.0f * dy;
    if (!(disc >= 0))
        return 0;
    return std::max(0.0f, (std::sqrt(disc) - 2.0f * velY) / 1200.0f);
}

bool CFishFall::Start()
{
    CAnimal& a = *animal;
    target_scale = a.scale;
    vel.y = float(-200 - Rand() % 50);
    a.targetpos.x = LandingX(a.pos.x);
    const CAnimalLocation& band = AnimalLocation();
    const int h = a.PixelHeight() / 2;
    // The landing y lies in the fish band, shrunk by half the height plus d_up and d_down. An
    // empty range collapses to its midpoint.
    int hi = int(float(band.max_fish_y - h) - d_up);
    int lo = int(float(band.min_fish_y + h) + d_down);
    if (hi < lo)
        hi = lo = (lo + hi) / 2;
    a.targetpos.y = float(lo) + float(Rand() % 1000) / 1000.0f * float(hi - lo);
    acc = kThrowAcc;
    const float t = ThrowTime(vel.y, a.targetpos.y - a.pos.y);
    time = 1000.0f * t;
    // The horizontal speed that covers the gap in exactly the flight time; with no flight time the
    // creature does not move sideways.
    vel.x = t > 0 ? (a.targetpos.x - a.pos.x) / t : 0;
    const int width = a.PixelWidth();
    // A picture wider than 70 px is shrunk for the flight. width / scale is the unscaled width, so
    // 140 px at scale 1 gives scale 0.5, and d_scale keeps the difference that the sinking gives
    // back.
    if (width > 70) {
        a.scale = 70.0f / float(int(float(width) / a.scale));
        d_scale = target_scale - a.scale;
        a.image.SetScale(a.scale);
    }
    return true;
}

void CFishFall::Land()
{
    if (is_underwater && d_scale != 0) {
        animal->scale = target_scale;
        animal->image.SetScale(target_scale);
    }
    animal->isfalling = false;
    animal->pos = animal->targetpos;
}

bool CFishFall::Update(float ms)
{
    CAnimal& a = *animal;
    time -= ms;
    a.pos.x += vel.x * ms / 1000.0f;
    a.pos.y += vel.y * ms / 1000.0f;
    const float water = float(WaterLine());
    // While sinking, the scale grows back as time / max_time falls from 1 to 0.
    if (is_underwater) {
        if (d_scale != 0) {
            a.scale = target_scale - d_scale * SafeDiv(time, max_time);
            a.image.SetScale(a.scale);
        }
        vel.y += ms * acc / 1000.0f;
    } else if (a.pos.y >= water) {
        if (vel.y != 0)
            a.pos.x -= (a.pos.y - water) / vel.y * vel.x;
        a.pos.y = water;
        vel.y *= 0.25f;
        const float t = SafeDiv(a.targetpos.y - a.pos.y, vel.y * 1.2f / 2.0f);
        // Landing at or above the line (a depth of 0) ends the sinking at once.
        if (t > 0) {
            acc = vel.y * -0.8f / t;
            time = max_time = 1000.0f * t;
            vel.x = (a.targetpos.x - a.pos.x) / t;
        } else {
            time = max_time = 0;
        }
        is_underwater = true;
        // is_underwater is set just before this, so the hook runs once per fall.
        WorldHooks().OnDropInWater(a.id);
    } else {
        vel.y += ms * acc / 1000.0f;
    }
    if (time <= 0) {
        Land();
        return false;
    }
    return true;
}

float CyclesTime(const CPicture& picture, int minCycles, int maxCycles)
{
    // n cycles of the picture's animation, in ms; without an animation, n itself is used as ms.
    const int n = DrawBetween(Rand(), minCycles, maxCycles);
    float length = 0;
    return picture.AnimationLength(length) ? float(n) * length : float(n);
}

// Creeper.

bool CCreeperMover::Start()
{
    CAnimal& a = *animal;
    Show(walk_image);
    // On the ground the walk lasts a drawn number of cycles. A falling creeper is thrown instead,
    // with the same throw as CFishFall but landing on the path.
    if (!a.isfalling) {
        time = CyclesTime(walk_image, min_cycles, max_cycles);
        return true;
    }
    a.image.AddFlags(CImage::STOP_ANIMATION);
    vel.y = float(-200 - Rand() % 50);
    a.targetpos.x = LandingX(a.pos.x);
    // Half the height above the path at the landing x, so the creeper stands on the path.
    a.targetpos.y = float(AnimalLocation().path.Evaluate(int(a.targetpos.x)) - a.PixelHeight() / 2);
    acc = kThrowAcc;
    const float t = ThrowTime(vel.y, a.targetpos.y - a.pos.y);
    time = 1000.0f * t;
    vel.x = t > 0 ? (a.targetpos.x - a.pos.x) / t : 0;
    return true;
}

bool CCreeperMover::Update(float ms)
{
    CAnimal& a = *animal;
    time -= ms;
    if (a.isfalling) {
        a.pos.x += vel.x * ms / 1000.0f;
        a.pos.y += vel.y * ms / 1000.0f;
        const float water = float(WaterLine());
        if (!under_water && a.pos.y >= water) {
            // When collect is set, entering the water also collects the level's water bonuses.
            if (collect)
                if (CPipeline* pipeline = LevelPipeline())
                    pipeline->CollectWaterBonuses();
            if (vel.y != 0)
                a.pos.x -= (a.pos.y - water) / vel.y * vel.x;
            a.pos.y = water;
            vel.y *= 0.25f;
            const float t = SafeDiv(a.targetpos.y - a.pos.y, vel.y * 1.2f / 2.0f);
            if (t > 0) {
                acc = vel.y * -0.8f / t;
                time = 1000.0f * t;
                vel.x = (a.targetpos.x - a.pos.x) / t;
            } else {
                time = 0;
            }
            under_water = true;
            WorldHooks().OnDropInWater(a.id);
        } else {
            vel.y += ms * acc / 1000.0f;
        }
        // Once landed, the creeper starts again; Start now sees it on the ground and begins a
        // walk, and the activity goes on.
        if (time <= 0) {
            a.isfalling = false;
            a.pos = a.targetpos;
            Start();
        }
        return true;
    }
    // Reaching an edge turns the creeper and ends the walk.
    if (AtEdge(a))
        return false;
    a.pos.x += float(a.dir) * a.scale * speed * ms / 1000.0f;
    a.pos.y = float(AnimalLocation().path.Evaluate(int(a.pos.x)) - a.PixelHeight() / 2);
    return TimeLeft(time);
}

// Swimmers.

bool CSwimMover::Start()
{
    Show(swim_image);
    if (state != 0)
        return StartSwim();
    // animal is not among the fall's saved values, so it is set again before each use of the fall.
    fall.animal = animal;
    PrepareFall();
    return fall.Start();
}

bool CSwimMover::Update(float ms)
{
    if (state != 0) {
        time -= ms;
        return Swim(ms);
    }
    // Once the fall is over the swim starts.
    fall.animal = animal;
    if (!fall.Update(ms)) {
        // The kind picks the swim state it starts in; Start then sees a non-zero state and begins
        // the swim.
        state = FirstSwimState();
        Start();
    }
    return true;
}

// Fish.

bool CFishMover::StartSwim()
{
    CAnimal& a = *animal;
    state = 2;
    time = CyclesTime(swim_image, min_cycles, max_cycles);
    int dy = SwimOffset();
    const CAnimalLocation& band = AnimalLocation();
    if (a.pos.y + float(dy) > float(band.max_fish_y))
        dy = int(float(band.max_fish_y) - a.pos.y);
    if (a.pos.y + float(dy) < float(band.min_fish_y))
        dy = int(float(band.min_fish_y) - a.pos.y);
    vel.x = speed;
    // dy is spread over the swim time: 30 px over 2000 ms is 15 px/s, before scaling.
    vel.y = time != 0 ? float(dy) / (time / 1000.0f) : 0;
    return true;
}

bool CFishMover::Swim(float ms)
{
    CAnimal& a = *animal;
    if (state == 2) {
        // At an edge, state 1 stops the fish until its clock runs out.
        if (AtEdge(a))
            state = 1;
        const float k = ms * a.scale / 1000.0f;
        a.pos.x += float(a.dir) * vel.x * k;
        a.pos.y += vel.y * k;
    }
    return TimeLeft(time);
}

// Octopus.

void COctopusMover::ResetHop()
{
    // Every hop restarts from the base y with a full cycle and its starting speed.
    animal->image.ResetTime();
    animal->pos.y = y;
    swim_image.AnimationLength(cycle_time);
    vel = FPoint(speed, hop);
}

void COctopusMover::PrepareFall()
{
    // Keeps the landing point at least scale·hop further from max_fish_y.
    fall.d_up = animal->scale * hop;
    animal->image.AddFlags(CImage::STOP_ANIMATION);
}

bool COctopusMover::StartSwim()
{
    CAnimal& a = *animal;
    state = 2;
    const int n = DrawBetween(Rand(), min_cycles, max_cycles);
    float length = 0;
    if (swim_image.AnimationLength(length) && length > 0) {
        time = float(n) * length;
        cycle_time = length;
        // Chosen so that vel.y goes from hop to -hop over one cycle: after length ms, hop +
        // (length / 1000)·acc = -hop.
        acc = hop * -2000.0f / length;
        y = a.pos.y;
        vel = FPoint(speed, hop);
        a.image.ResetTime();
    }
    return true;
}

bool COctopusMover::Swim(float ms)
{
    CAnimal& a = *animal;
    if (state == 2) {
        if (AtEdge(a))
            state = 1;
        const float t = ms / 1000.0f;
        a.pos.x += float(a.dir) * a.scale * vel.x * t;
        a.pos.y += a.scale * vel.y * t;
        vel.y += t * acc;
        cycle_time -= ms;
        // A new hop begins at the end of each cycle, when the swim time ends, or after an edge.
        if (cycle_time <= 0 || time <= 0 || state != 2)
            ResetHop();
    }
    return TimeLeft(time);
}

// Shark.

bool CSharkMover::StartSwim()
{
    CAnimal& a = *animal;
    // After a fall the shark is in state 3. A later swim moves from state 1 to 2, and state 4 is
    // the attack.
    if (state == 1)
        state = 2;
    vel.x = speed;
    time = CyclesTime(swim_image, min_cycles, max_cycles);
    // The attack runs straight along, 20 px below the water line, at double speed, with its
    // picture held until Bite plays it.
    if (state == 4) {
        Show(attack_image);
        a.pos.y = float(WaterLine() + 20);
        vel.y = 0;
        vel.x = 2.0f * vel.x;
        a.image.AddFlags(CImage::STOP_ANIMATION);
        return true;
    }
    int dy = SwimOffset();
    const CAnimalLocation& band = AnimalLocation();
    const float h = float(a.PixelHeight()) / 2.0f;
    // The offset is cut so the whole shark, not just its centre, stays within the band.
    if (a.pos.y + float(dy) > float(band.max_fish_y) - h)
        dy = int(float(band.max_fish_y) - a.pos.y - h);
    if (a.pos.y + float(dy) < float(band.min_fish_y) + h)
        dy = int(float(band.min_fish_y) - a.pos.y + h);
    vel.y = time != 0 ? float(dy) / (time / 1000.0f) : 0;
    return true;
}

void CSharkMover::Bite()
{
    CPipeline* pipeline = LevelPipeline();
    if (!pipeline)
        return;
    CAnimal& a = *animal;
    const int w = a.PixelWidth();
    const int h = a.PixelHeight();
    const bool mirrored = (a.image.GetFlags() & CImage::MIRRORED) != 0;
    // The bite rectangle is the front 40% of the width. At x = 400 and 100 px wide it starts at
    // 400, or at 350 when mirrored.
    const int left = mirrored ? int(a.pos.x - float(w) / 2.0f) : int(a.pos.x);
    std::vector<CElement*> eaten;
    pipeline->FindWaterElementsInRect(left, int(a.pos.y - float(h) / 2.0f), int(0.4f * float(w)), h, eaten);
    if (eaten.empty())
        return;
    // The sound and the one-shot animation start only when that animation is not already playing;
    // every element found is removed either way.
    if (!a.image.IsAnimatingOnce()) {
        services::PlaySound("SOUND_SHARK_EAT");
        a.image.RemoveFlags(CImage::STOP_ANIMATION);
        a.image.PlayAnimationOnce();
    }
    for (CElement* element : eaten)
        pipeline->RemoveElement(element, false, false);
}

bool CSharkMover::Swim(float ms)
{
    CAnimal& a = *animal;
    if (state != 1) {
        const float k = ms * a.scale / 1000.0f;
        a.pos.x += float(a.dir) * vel.x * k;
        a.pos.y += vel.y * k;
        if (state == 4)
            Bite();
        if (AtEdge(a)) {
            // Ending the entry swim (state 3) at an edge starts the attack along the surface.
            if (state == 3) {
                state = 4;
                Start();
                return true;
            }
            // After an attack, the shark is put back at a random height in the band.
            if (state == 4) {
                const CAnimalLocation& band = AnimalLocation();
                const int h = a.PixelHeight() / 2;
                int hi = band.max_fish_y - h;
                int lo = band.min_fish_y + h;
                if (hi < lo)
                    hi = lo = (lo + hi) / 2;
                a.pos.y = float(lo) + float(Rand() % 1000) / 1000.0f * float(hi - lo);
            }
            state = 1;
        }
    }
    return TimeLeft(time);
}

} // namespace tilvan
