// The birds: spawning, flight, hints, hits and their rows.
#include "world/creatures/CBirdController.h"

#include <algorithm>
#include <cmath>

#include <luabind/luabind.hpp>

#include "core/Random.h"
#include "data/CConstantsRegistry.h"
#include "data/CXmlDataReader.h"
#include "shell/GameServices.h"
#include "world/SafeMath.h"
#include "world/WorldHooks.h"
#include "world/creatures/CScaledCels.h"

namespace tilvan
{

namespace
{

// The width birds cross: they start at x 0 or at this edge and are finished a whole picture width
// beyond either side.
constexpr float kSceneWidth = 877.0f;
// The order of these columns is the order LoadConfig reads the row's fields in.
constexpr const char* kBirdAttributes[] = {"image", "miny", "maxy", "deltay", "speed", "score", "sound"};

} // namespace

// CENTER_POS makes the position the picture's centre, the mirror flag turns a bird flying left,
// and hintTime counts down to the bird's announcement.
CBird::CBird(const CBirdKind& kind, FPoint position_, FPoint velocity_)
    : velocity(velocity_), position(position_), image(kind.image), score(kind.score), soundId(kind.soundId),
      mSound(kind.mSound)
{
    image.AddFlags(CImage::CENTER_POS);
    if (velocity.x < 0)
        image.AddFlags(CImage::MIRRORED);
    hintTime = CConstantsRegistry::Instance().GetFloat("bird", "hint_time");
}

void CBird::Update(float ms)
{
    // The velocity is in pixels per second: 200 over a 16 ms step moves the bird 3.2 pixels.
    position.x += velocity.x * ms / 1000.0f;
    position.y += velocity.y * ms / 1000.0f;
    image.Update(ms);
    // A hint a script gave the bird keeps pointing at it as it flies on.
    control.SetPosition(float(int(position.x)), float(int(position.y)));
    control.MoveHint(int(position.x), int(position.y));
    const float w = image.GetDimensions().x;
    // With a picture 50 wide the bird is finished below x -50 or beyond 927.
    if (position.x < -w || position.x > kSceneWidth + w)
        finished = true;
    control.Update(ms);
    // A caught or gone bird never announces itself.
    if (!hintDone && !finished) {
        hintTime -= ms;
        if (hintTime <= 0) {
            hintDone = true;
            WorldHooks().OnBirdCreated(kControlId, position.x, position.y);
        }
    }
}

// The box is centred on the position and half-open: at (100, 60) with a 40 by 20 picture it holds
// x 80 to 119 and y 50 to 69.
bool CBird::HitTest(int x, int y)
{
    if (finished)
        return false;
    const int w = int(image.GetDimensions().x);
    const int h = int(image.GetDimensions().y);
    const int x0 = int(position.x - float(w) / 2.0f);
    const int y0 = int(position.y - float(h) / 2.0f);
    return x0 <= x && x < x0 + w && y0 <= y && y < y0 + h;
}

void CBird::Hit()
{
    // A sound not found when the rows were read is looked up again by its resource id on each hit
    // until it is found.
    if (soundId < 0 && !mSound.empty())
        soundId = services::FindSound(mSound);
    if (soundId >= 0)
        services::PlaySound(soundId);
    // The bird stays in the list until the controller's next Update removes it.
    finished = true;
}

std::vector<CBirdKind>& CBirdController::Kinds()
{
    static std::vector<CBirdKind> kinds;
    return kinds;
}

int& CBirdController::ChancePerSecond()
{
    static int chance = 0;
    return chance;
}

void CBirdController::Update(float ms)
{
    // Each whole second gives one draw out of 1000 against the chance: a chance of 50 spawns on 5%
    // of seconds, and a 3500 ms step makes three draws and keeps 500 ms.
    secondTimer += ms;
    while (int(secondTimer) >= 1000) {
        if (!Kinds().empty() && Olvarn::Rand() % 1000 < ChancePerSecond())
            Spawn(size_t(Olvarn::Rand()) % Kinds().size());
        secondTimer -= 1000;
    }
    for (CBird& bird : birds)
        bird.Update(ms);
    // Removed after this step's updates, so a bird that left the screen in this step is updated
    // once more, but never drawn again.
    birds.erase(std::remove_if(birds.begin(), birds.end(), [](const CBird& b) { return b.IsFinished(); }), birds.end());
}

void CBirdController::Spawn(size_t index)
{
    if (disabled || index >= Kinds().size())
        return;
    const CBirdKind& kind = Kinds()[index];
    // The rows are checked at load; a kind made by hand with empty ranges stays level.
    const int y0 = kind.mMiny + SafeMod(Olvarn::Rand(), kind.mMaxy - kind.mMiny);
    const int target = int(float(y0 - kind.mDeltay + SafeMod(Olvarn::Rand(), 2 * kind.mDeltay)));
    // The bird aims at a height within deltay of its start, reached after the scene width; the
    // direction is scaled to the speed: a rise of 877 at speed 100 gives (70.7, 70.7).
    float dx = 1.0f, dy = float(target - y0) / kSceneWidth;
    const float length = std::sqrt(dx * dx + dy * dy);
    FPoint velocity(dx / length * float(kind.speed), dy / length * float(kind.speed));
    float x = 0;
    // Half the birds start at the right edge and fly left; only the horizontal part of the
    // velocity is turned.
    if (Olvarn::Rand() % 2 == 0) {
        x = kSceneWidth;
        velocity.x = -velocity.x;
    }
    // A bird whose construction throws is not added; the message is shown and the game goes on.
    try {
        birds.emplace_back(kind, FPoint(x, float(y0)), velocity);
    } catch (const std::exception& e) {
        services::ShowMessage(e.what(), "Fatal error", 0);
    }
}

void CBirdController::Draw(Olvarn::Graphics& g)
{
    // A caught bird is gone from the sky at once, though it stays in the list until the next step.
    for (CBird& bird : birds) {
        if (bird.IsFinished())
            continue;
        const int x = int(bird.GetPosition().x), y = int(bird.GetPosition().y);
        if (!CScaledCels::Draw(g, bird.GetImage(), x, y))
            bird.GetImage().DrawAt(g, x, y);
    }
}

// Birds are searched in list order, so of overlapping birds the one spawned first is found.
CBird* CBirdController::FindBird(int x, int y)
{
    for (CBird& bird : birds)
        if (bird.HitTest(x, y))
            return &bird;
    return nullptr;
}

void CBirdController::DeclareConfig(CXmlDataReader& reader)
{
    reader.DeclareRow("bird", kBirdAttributes);
    reader.DeclareElement("bird_controller");
    reader.DeclareAttribute("bird_controller", "chance_per_second", "");
}

void CBirdController::LoadConfig(CXmlDataReader& reader)
{
    // The kinds are built apart and moved in only after every row passed, so a row that throws
    // leaves the previous kinds in place.
    std::vector<CBirdKind> kinds;
    for (int i = 0, rows = reader.GetRowCount("bird"); i < rows; ++i) {
        CBirdKind kind;
        std::string sound;
        reader.GetRow("bird", i, kind.image, kind.mMiny, kind.mMaxy, kind.mDeltay, kind.speed, kind.score, sound);
        if (kind.mMaxy <= kind.mMiny)
            throw CDataError(reader.Source(), "bird", i, "maxy", "must be above miny");
        RequireAbove(kind.mDeltay, 0, reader.Source(), "bird", i, "deltay");
        kind.soundId = services::FindSound(sound);
        kind.mSound = sound;
        kinds.push_back(kind);
    }
    Kinds() = std::move(kinds);
    // Without a "bird_controller" row the chance keeps its previous value (0 at start).
    if (reader.GetRowCount("bird_controller") > 0)
        reader.GetRow("bird_controller", 0, ChancePerSecond());
}

void CBirdController::RegisterLuaClass(lua_State* L)
{
    using namespace luabind;
    // Scripts get only the disable switch and its query.
    module(L)[class_<CBirdController>("bird_controller_class")
                  .def("disable", &CBirdController::disable)
                  .def("is_disabled", &CBirdController::is_disabled)];
}

} // namespace tilvan
