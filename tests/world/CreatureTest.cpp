// Creatures on a clock the tests drive: the walk, the throw and the fall, the swimmers' edges, the
// choices and turns, the animal rows and a saved aquarium.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>

#include "board/CLevelView.h"
#include "core/Random.h"
#include "data/CDataError.h"
#include "data/CSaveObject.h"
#include "data/CXmlDataReader.h"
#include "data/DataCodecs.h"
#include "graphics/Image.h"
#include "shell/CImage.h"
#include "world/WorldHooks.h"
#include "world/WorldRegistrations.h"
#include "world/creatures/AnimalComponents.h"
#include "world/creatures/AnimalConfig.h"
#include "world/creatures/CAquarium.h"
#include "world/creatures/CWalkPath.h"

using namespace tilvan;

namespace
{

// Counts calls of the two world hooks so tests can check that a creature reported its splash;
// tests set drops back to 0 before each case they count.
struct CountingHooks : CWorldHooks {
    int drops = 0;
    int birds = 0;
    void OnDropInWater(const std::string&) override { ++drops; }
    void OnBirdCreated(int, float, float) override { ++birds; }
};

// Level view with the water line at 610; the sinking test pins the fish band to that same 610 and
// expects the landing y there.
struct Level : CLevelView {
    CPipeline* GetPipeline() override { return nullptr; }
    int GetWaterLine() const override { return 610; }
    int GetLevelNumber() const override { return 1; }
};

// A picture of n cels of 40 x 20 shown for ms each, or still.
struct Picture {
    // Each cel is 40 x 20, so the image is 40 × cels wide; with ms > 0 it loops, one pass taking
    // cels × ms: the 12-cel walk at 50 ms runs 600 ms a cycle and the 8-cel turn 400 ms.
    Picture(int cels, int ms)
    {
        image.mWidth = 40 * cels;
        image.mHeight = 20;
        image.mNumCols = cels;
        if (ms > 0) {
            // The image owns its animation record.
            auto* animation = new Olvarn::ImageAnimation();
            animation->mType = Olvarn::ImageAnimation::TYPE_LOOP;
            animation->mFrameDelay = ms;
            animation->Prepare(cels, 0, 0);
            image.mAnimation = animation;
        }
    }
    Olvarn::Image image;
};

// Fixture with global state. SetUp points the world hooks and the level view at its members,
// reseeds the generator so each test draws the same numbers, and resets the shared animal band to
// a walk path through (0,700), (400,650) and (877,700). TearDown unhooks the globals so nothing
// points at the fixture once it is gone.
class Creatures : public testing::Test
{
protected:
    void SetUp() override
    {
        SetWorldHooks(&hooks);
        SetCurrentLevelView(&level);
        Olvarn::SeedRand(7);
        CAnimalLocation& band = AnimalLocation();
        band = CAnimalLocation{};
        band.path.SetPoints(CWalkPath::Parse("0 700 400 650 877 700 "));
    }
    void TearDown() override
    {
        SetWorldHooks(nullptr);
        SetCurrentLevelView(nullptr);
    }

    // Builds a creeper from its four parts. The walk and turn images point at the fixture's
    // pictures, which outlive each test's creatures. The thinker's pause range is pinned to 100 ms
    // and the walk lasts 2 to 4 walk cycles; weights go straight to the controller's three
    // choices.
    std::unique_ptr<CAnimal> Creeper(float speed, int weights[3])
    {
        auto controller = std::make_unique<CCreeperController>();
        controller->SetWeights(weights[0], weights[1], weights[2]);
        auto mover = std::make_unique<CCreeperMover>();
        mover->speed = speed;
        mover->walk_image.mImage.SetImage(&walk.image);
        mover->min_cycles = 2;
        mover->max_cycles = 4;
        auto rotater = std::make_unique<CRotater>();
        rotater->turn_image.mImage.SetImage(&turn.image);
        auto thinker = std::make_unique<CThinker>();
        thinker->min_pause = thinker->max_pause = 100;
        return std::make_unique<CAnimal>(EAnimalKind::Creeper, std::move(controller), std::move(mover),
                                         std::move(rotater), std::move(thinker));
    }

    // A fish whose controller only ever picks its first choice; it swims at speed 100 using the
    // 12-cel walk picture.
    std::unique_ptr<CAnimal> Fish()
    {
        auto controller = std::make_unique<CFishController>();
        controller->SetWeights(1, 0, 0);
        auto mover = std::make_unique<CFishMover>();
        mover->speed = 100;
        mover->swim_image.mImage.SetImage(&walk.image);
        return std::make_unique<CAnimal>(EAnimalKind::Fish, std::move(controller), std::move(mover),
                                         std::make_unique<CRotater>(), std::make_unique<CThinker>());
    }

    CountingHooks hooks;
    Level level;
    Picture walk{12, 50};
    Picture turn{8, 50};
};

} // namespace

// Worked example: on the first path segment y falls 50 over 400 px, so x 190 gives 700 − 23.75 =
// 676.25, truncated to 676. The creature stands half its pixel height above the path. Speed 40 at
// scale 0.5 moves 10 px per 500 ms, giving x 190, 200 and 220.
TEST_F(Creatures, CreeperWalksItsPath)
{
    int weights[3] = {1, 0, 0};
    auto creeper = Creeper(40, weights);
    creeper->isfalling = false;
    creeper->scale = 0.5f;
    creeper->dir = 1;
    creeper->pos = FPoint(180, 0);
    auto& mover = static_cast<CCreeperMover&>(creeper->Mover());
    mover.Start();
    // 12 cels of 50 ms, 2 to 4 cycles: 1200, 1800 or 2400 ms.
    EXPECT_TRUE(mover.time == 1200 || mover.time == 1800 || mover.time == 2400) << mover.time;
    const int h = creeper->PixelHeight() / 2;
    struct Step {
        float ms;
        float x;
        int y;
    } steps[] = {{500, 190, 676 - h}, {500, 200, 675 - h}, {1000, 220, 672 - h}};
    for (const Step& s : steps) {
        EXPECT_TRUE(mover.Update(s.ms));
        SCOPED_TRACE(s.x);
        EXPECT_FLOAT_EQ(creeper->pos.x, s.x);
        EXPECT_EQ(int(creeper->pos.y), s.y);
    }
}

// The path ends at x 877. The walk image is set so PixelWidth is known, and the edge lies half a
// width past that end. A creeper one pixel beyond it is pulled back to the edge and turned to face
// left, and Update returns false because the walk is over.
TEST_F(Creatures, CreeperStopsAtTheEdgeFacingIn)
{
    int weights[3] = {1, 0, 0};
    auto creeper = Creeper(40, weights);
    creeper->isfalling = false;
    creeper->dir = 1;
    auto& mover = static_cast<CCreeperMover&>(creeper->Mover());
    mover.Start();
    creeper->image.SetImage(&walk.image);
    const float edge = 877 + creeper->PixelWidth() / 2.0f;
    creeper->pos.x = edge + 1;
    EXPECT_FALSE(mover.Update(16));
    EXPECT_EQ(creeper->pos.x, edge);
    EXPECT_EQ(creeper->dir, -1);
}

// Neither case sets isfalling, so Start throws the creeper from pos. The landing x must stay
// within 30..770, and the loop stops after 1000 steps so a throw that never lands fails instead of
// hanging. On landing pos must equal targetpos exactly.
TEST_F(Creatures, ThrowAndFallIntoTheWater)
{
    struct Case {
        const char* name;
        float dropY;
        bool landsAtOnce;
    } cases[] = {
        {"thrown from above the water", 300, false},
        // Far below the landing point: the throw has no real flight time and lands at once.
        {"dropped low", 2000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int weights[3] = {1, 0, 0};
        auto creeper = Creeper(40, weights);
        creeper->pos = FPoint(300, c.dropY);
        auto& mover = static_cast<CCreeperMover&>(creeper->Mover());
        hooks.drops = 0;
        mover.Start();
        EXPECT_FALSE(std::isnan(mover.time));
        EXPECT_GE(creeper->targetpos.x, 30);
        EXPECT_LE(creeper->targetpos.x, 770);
        int steps = 0;
        while (creeper->isfalling && steps < 1000) {
            mover.Update(10);
            ++steps;
        }
        EXPECT_FALSE(creeper->isfalling);
        EXPECT_FALSE(std::isnan(creeper->pos.x));
        EXPECT_EQ(creeper->pos.x, creeper->targetpos.x);
        EXPECT_EQ(creeper->pos.y, creeper->targetpos.y);
        // From y 2000 the first 10 ms step already lands. From 300 the creature flies for several
        // steps and reports exactly one drop into the water.
        if (c.landsAtOnce) {
            EXPECT_EQ(steps, 1);
        } else {
            EXPECT_GT(steps, 1);
            EXPECT_EQ(hooks.drops, 1);
        }
    }
}

// For each of 39 seeds the landing x stays near the throw and inside 30..770. From x 10 it lands
// within 30..139, and from x 760 within 631..770.
TEST_F(Creatures, LandingX)
{
    struct Case {
        float x;
        float lo, hi;
    } cases[] = {{10, 30, 139}, {760, 631, 770}};
    for (const Case& c : cases)
        for (int seed = 1; seed < 40; ++seed) {
            Olvarn::SeedRand(uint32_t(seed));
            auto fish = Fish();
            fish->pos = FPoint(c.x, 300);
            fish->Mover().Start();
            EXPECT_GE(fish->targetpos.x, c.lo);
            EXPECT_LE(fish->targetpos.x, c.hi);
        }
}

TEST_F(Creatures, SinkingToADepthOfNothingEndsAtOnce)
{
    // The band collapses onto the water line: the landing point is the splash point.
    AnimalLocation().min_fish_y = 610;
    // min_fish_y and max_fish_y both equal the water line here, so the sink has zero depth. It
    // must end in fewer than 100 steps, with no NaN and one splash.
    AnimalLocation().max_fish_y = 610;
    auto fish = Fish();
    fish->pos = FPoint(300, 600);
    CFishMover& mover = static_cast<CFishMover&>(fish->Mover());
    mover.Start();
    EXPECT_EQ(fish->targetpos.y, 610);
    int steps = 0;
    while (fish->isfalling && steps < 1000) {
        mover.Update(10);
        ++steps;
    }
    EXPECT_FALSE(fish->isfalling);
    EXPECT_FALSE(std::isnan(fish->pos.y));
    EXPECT_EQ(hooks.drops, 1);
    EXPECT_LT(steps, 100);
}

// A fish outside the path's x range facing outward, at −50 facing left or 950 facing right, turns
// inward and stays in state 1. At 400 it keeps its facing and state becomes 2. Setting time to
// 1000 keeps a time-out from deciding the result.
TEST_F(Creatures, FishTurnsAtItsBandEdges)
{
    struct Case {
        float x;
        int dir;
        int expectDir;
        int expectState;
    } cases[] = {{-50, -1, 1, 1}, {950, 1, -1, 1}, {400, 1, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        auto fish = Fish();
        fish->isfalling = false;
        CFishMover& mover = static_cast<CFishMover&>(fish->Mover());
        mover.state = 1;
        mover.Start();
        fish->pos = FPoint(c.x, 700);
        fish->dir = c.dir;
        mover.time = 1000;
        mover.Update(10);
        EXPECT_EQ(fish->dir, c.expectDir);
        EXPECT_EQ(mover.state, c.expectState);
        // A fish stopped at an edge stays until its time is over.
        const float x = fish->pos.x;
        // Only the fish stopped at an edge is checked, by a second update that must leave x
        // unchanged.
        if (c.expectState == 1) {
            mover.Update(10);
            EXPECT_EQ(fish->pos.x, x);
        }
    }
}

// The chosen state is the index of the weight picked. With {0,0,5} only state 2 can win, and
// all-zero weights make ChooseNext fail and leave state at 0. With {1,1,0}, the expected state 1
// depends on the seed 7 draw from SetUp.
TEST_F(Creatures, ChoicesByWeights)
{
    struct Case {
        int w[3];
        bool chosen;
        int state;
    } cases[] = {{{0, 0, 5}, true, 2}, {{0, 0, 0}, false, 0}, {{1, 1, 0}, true, 1}};
    for (const Case& c : cases) {
        int w[3] = {c.w[0], c.w[1], c.w[2]};
        auto creeper = Creeper(10, w);
        creeper->state = 0;
        EXPECT_EQ(creeper->Controller().ChooseNext(), c.chosen);
        EXPECT_EQ(creeper->state, c.state);
    }
}

// The 8 × 50 ms turn picture runs 400 ms each way. At 399 ms the creeper still faces right; at 400
// it faces left and its image is mirrored. The reverse pass then takes another 400 ms, and Update
// returns false when it ends. The rotater is built by hand and tied to the creeper through its
// animal field.
TEST_F(Creatures, TurnPlaysForwardThenBackward)
{
    int w[3] = {0, 1, 0};
    auto creeper = Creeper(10, w);
    creeper->isfalling = false;
    creeper->dir = 1;
    CRotater rotater;
    rotater.animal = creeper.get();
    rotater.turn_image.mImage.SetImage(&turn.image);
    rotater.Start();
    EXPECT_TRUE(rotater.Update(399));
    EXPECT_EQ(creeper->dir, 1);
    EXPECT_TRUE(rotater.Update(1));
    EXPECT_EQ(creeper->dir, -1);
    EXPECT_TRUE(creeper->image.GetFlags() & CImage::MIRRORED);
    EXPECT_TRUE(rotater.Update(399));
    EXPECT_FALSE(rotater.Update(1));
}

namespace
{

// Three rows. The crab gives scale bounds 0.8..1.2 and layer 50, and the fish's empty scale gives
// a max scale of 1.0. The row typed "Fish" must produce no prototype.
const char* kAnimalRows = R"(<?xml version="1.0"?>
<data>
<animal id="crab" type="creeper" behavior="1 1 1" move="IMAGE_CRAB 40 2 4 1" rotate="IMAGE_CRAB" think="IMAGE_CRAB 100 300 2" logo_image="IMAGE_CRAB" scale="0.8 1.2" min_z="50" max_z="50"/>
<animal id="fish" type="fish" behavior="2 1 1 4 0.5" move="IMAGE_FISH 60 1 3" rotate="IMAGE_FISH" think="IMAGE_FISH 100 200 1" logo_image="" scale="" min_z="40" max_z="60"/>
<animal id="odd" type="Fish" behavior="" move="" rotate="" think="" logo_image="" scale="" min_z="0" max_z="0"/>
</data>)";

// Declares the animal schema on a fresh reader, parses the text and adds its rows to the prototype
// registry. A bad row is reported by throwing CDataError, which the tests catch. Rows add up
// across calls, so tests clear prototypes before and after.
void LoadRows(const std::string& text)
{
    CXmlDataReader reader;
    DeclareAnimalConfig(reader);
    reader.LoadFromMemory(text);
    LoadAnimalConfig(reader);
}

} // namespace

// Loaded prototypes are not visible. The creature CreateAnimal makes from one is (see the next
// test).
TEST_F(Creatures, AnimalRowsAndTheirChecks)
{
    ClearAnimalPrototypes();
    LoadRows(kAnimalRows);
    ASSERT_NE(FindAnimalPrototype("crab"), nullptr);
    EXPECT_EQ(FindAnimalPrototype("crab")->minscale, 0.8f);
    EXPECT_EQ(FindAnimalPrototype("fish")->maxscale, 1.0f);
    EXPECT_EQ(FindAnimalPrototype("odd"), nullptr);
    EXPECT_FALSE(FindAnimalPrototype("crab")->visible);

    // Each bad row breaks one field. The error text must name "animal row 1, " followed by that
    // field: a repeat count of 0, a pause range 300..100, a cycle range 4..2, or a move with only
    // a picture and speed.
    struct Bad {
        const char* name;
        const char* think;
        const char* move;
        const char* field;
    } bad[] = {
        {"no repetitions", "IMAGE_CRAB 100 300 0", "IMAGE_CRAB 40 2 4 1", "think"},
        {"pause range reversed", "IMAGE_CRAB 300 100 1", "IMAGE_CRAB 40 2 4 1", "think"},
        {"cycles reversed", "IMAGE_CRAB 100 300 1", "IMAGE_CRAB 40 4 2 1", "move"},
        {"values missing", "IMAGE_CRAB 100 300 1", "IMAGE_CRAB 40", "move"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        std::string row = std::string("<?xml version=\"1.0\"?><data><animal id=\"x\" type=\"creeper\" behavior=\"1 1 "
                                      "1\" move=\"") +
                          b.move + "\" rotate=\"IMAGE_CRAB\" think=\"" + b.think +
                          "\" logo_image=\"\" scale=\"\" min_z=\"1\" max_z=\"1\"/></data>";
        try {
            LoadRows(row);
            ADD_FAILURE() << "accepted";
        } catch (const CDataError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("animal row 1, ") + b.field), std::string::npos)
                << e.what();
        }
    }
    ClearAnimalPrototypes();
}

// CreateAnimal needs a current aquarium and returns null without one or for an unknown id. The new
// crab joins the aquarium on layer 50, from min_z = max_z = 50. Destroying the aquarium resets
// Current to null.
TEST_F(Creatures, CreateNeedsAPrototypeAndAnAquarium)
{
    ClearAnimalPrototypes();
    LoadRows(kAnimalRows);
    EXPECT_EQ(CreateAnimal("crab"), nullptr); // no aquarium yet owns it
    {
        CAquarium aquarium;
        EXPECT_EQ(CreateAnimal("nobody"), nullptr);
        CAnimal* crab = CreateAnimal("crab");
        ASSERT_NE(crab, nullptr);
        EXPECT_TRUE(crab->visible);
        EXPECT_EQ(crab->GetLayer(), 50);
        EXPECT_EQ(aquarium.Animals().size(), 1u);
    }
    // The aquarium is gone with its level: nothing dangles.
    EXPECT_EQ(CAquarium::Current(), nullptr);
    ClearAnimalPrototypes();
}

// Three creatures start at (100,300) and run 200 updates of 16 ms, so they are saved mid-motion.
// The saved animals list pairs each id with the row number of its animal element, 0, 1 and 2 in
// creation order. Loading that row back must restore the same creatures, in order, with the same
// id, position, scale, facing and falling flag.
TEST_F(Creatures, SavedAquariumLoadsBackEqual)
{
    RegisterWorldSaveClasses();
    ClearAnimalPrototypes();
    LoadRows(kAnimalRows);
    const std::string path = testing::TempDir() + "aquarium_save.xml";
    int row = -1;
    std::vector<std::tuple<std::string, float, float, float, int, bool>> saved;
    {
        CAquarium aquarium;
        for (const char* id : {"crab", "fish", "crab"}) {
            CAnimal* a = CreateAnimal(id);
            ASSERT_NE(a, nullptr);
            a->pos = FPoint(100, 300);
        }
        for (int i = 0; i < 200; ++i)
            aquarium.Update(16);
        for (auto& a : aquarium.Animals())
            saved.emplace_back(a->id, a->pos.x, a->pos.y, a->scale, a->dir, a->isfalling);
        // The writer must be open before Save and closed after it so the file is complete before
        // it is read.
        ASSERT_TRUE(save::SaveWriter().Open(path, false, ""));
        row = aquarium.Save();
        ASSERT_TRUE(save::SaveWriter().Close());
    }
    std::ifstream file(path);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("animals=\"'crab' '0' 'fish' '1' 'crab' '2'  \""), std::string::npos) << text;

    save::SaveReader().LoadFile(path);
    CAquarium back([] { return 1; });
    back.Load(row);
    ASSERT_EQ(back.Animals().size(), saved.size());
    for (size_t i = 0; i < saved.size(); ++i) {
        SCOPED_TRACE(i);
        const CAnimal& a = *back.Animals()[i];
        EXPECT_EQ(a.id, std::get<0>(saved[i]));
        EXPECT_FLOAT_EQ(a.pos.x, std::get<1>(saved[i]));
        EXPECT_FLOAT_EQ(a.pos.y, std::get<2>(saved[i]));
        EXPECT_FLOAT_EQ(a.scale, std::get<3>(saved[i]));
        EXPECT_EQ(a.dir, std::get<4>(saved[i]));
        EXPECT_EQ(a.isfalling, std::get<5>(saved[i]));
    }
    ClearAnimalPrototypes();
}

// The hand-written file holds two aquarium rows and one animal row. Row 0's blank list loads no
// creatures. Row 1 names 'ghost', which has no prototype and is skipped, and 'fish' at animal row
// 0, whose pos "5 6" loads. That leaves exactly one creature.
TEST_F(Creatures, AquariumTextWithUnknownIdsAndBlanks)
{
    RegisterWorldSaveClasses();
    ClearAnimalPrototypes();
    LoadRows(kAnimalRows);
    const std::string path = testing::TempDir() + "aquarium_text.xml";
    {
        // The stream is closed at the end of this block, before LoadFile reads the file.
        std::ofstream out(path);
        out << "<?xml version=\"1.0\"?><data><aquarium animals=\" \"/><aquarium animals=\"'ghost' '0' 'fish' '0' "
               "\"/><animal id=\"fish\" state=\"0\" pos=\"5 6 \"/></data>";
    }
    save::SaveReader().LoadFile(path);
    CAquarium empty;
    empty.Load(0);
    EXPECT_TRUE(empty.Animals().empty());
    CAquarium one;
    one.Load(1);
    ASSERT_EQ(one.Animals().size(), 1u);
    EXPECT_EQ(one.Animals()[0]->pos.x, 5);
    ClearAnimalPrototypes();
}

// A saved aquarium's creatures and their parts bring what they read into range: a state, a
// place or a row number the game never writes makes the save damaged; a scale or a repeat count past
// its end, or a facing other than left or right, is held in range, and the creatures go on.
TEST_F(Creatures, HostileSavedCreatureValuesAreDamageOrAreBroughtIntoRange)
{
    // Registration may already have happened in an earlier test, so the image class is registered
    // only if it is missing.
    RegisterWorldSaveClasses();
    // The creatures' pictures are rows of their own, as in a saved game.
    if (!save::CSaveObjectRegistry::Instance().IsRegistered(CImage::kClassId))
        save::CSaveObjectRegistry::Instance().Register(nullptr, CImage::kClassId, &CImage::DeclareReaderSchema,
                                                       &CImage::DeclareWriterSchema);
    // A crab and a fish run 100 updates, and the aquarium is saved as row 0. Each case below edits
    // one attribute of that saved text.
    ClearAnimalPrototypes();
    LoadRows(kAnimalRows);
    const std::string path = testing::TempDir() + "aquarium_hostile.xml";
    {
        CAquarium aquarium;
        for (const char* id : {"crab", "fish"})
            ASSERT_NE(CreateAnimal(id), nullptr);
        for (int i = 0; i < 100; ++i)
            aquarium.Update(16);
        ASSERT_TRUE(save::SaveWriter().Open(path, false, ""));
        ASSERT_EQ(aquarium.Save(), 0);
        ASSERT_TRUE(save::SaveWriter().Close());
    }
    std::ifstream file(path);
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    struct Case {
        const char* element;
        const char* attribute;
        const char* value;
        // Null: damaged. Otherwise the load succeeds and this holds of the first creature.
        bool (*inRange)(const CAnimal& first);
    };
    // Null means the load must fail as damaged. Otherwise the value is clamped: a facing of
    // INT_MIN becomes −1 and 7 becomes 1, a scale of 1e8 is held at or below 100, and a min scale
    // of −5 stays above 0. The rep_left check only needs the load and the updates that follow to
    // succeed.
    const Case cases[] = {
        {"animal", "state", "2147483647", nullptr},
        {"animal", "dir", "-2147483648", [](const CAnimal& a) { return a.dir == -1; }},
        {"animal", "dir", "7", [](const CAnimal& a) { return a.dir == 1; }},
        {"animal", "pos", "nan 0 ", nullptr},
        {"animal", "targetpos", "0 1e+12 ", nullptr},
        {"animal", "scale", "1e+08", [](const CAnimal& a) { return a.scale <= 100; }},
        {"animal", "minscale", "-5", [](const CAnimal& a) { return a.minscale > 0; }},
        {"thinker", "state", "7", nullptr},
        {"thinker", "rep_left", "-2147483648", [](const CAnimal&) { return true; }},
        {"fish_mover", "state", "-1", nullptr},
        {"fish_controller", "time", "inf", nullptr},
        {"aquarium", "animals", "'crab' '99999999999' ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " " + c.attribute + "=" + c.value);
        std::string text = saved;
        // The first element of that name is found, and the attribute must sit before that
        // element's closing '>'. The +3 skips the leading space, '=' and the opening quote; for "
        // state=\"", from = at + 5 + 3 is the value's first character. The value up to the closing
        // quote is replaced.
        const std::string key = "<" + std::string(c.element) + " ";
        const size_t row = text.find(key);
        ASSERT_NE(row, std::string::npos);
        const size_t at = text.find(std::string(" ") + c.attribute + "=\"", row);
        ASSERT_LT(at, text.find('>', row));
        const size_t from = at + std::strlen(c.attribute) + 3;
        text.replace(from, text.find('"', from) - from, c.value);
        // The edit is made on the plain text, before XmlDataCrypt converts it for LoadSaveBytes.
        XmlDataCrypt(text);
        CAquarium back([] { return 1; });
        std::string error;
        const save::ESaveLoad result = save::LoadSaveBytes(text, back, &error);
        // A damaged load must also leave a message in error.
        if (!c.inRange) {
            EXPECT_EQ(result, save::ESaveLoad::Damaged);
            EXPECT_FALSE(error.empty());
            continue;
        }
        // After a clamped load, 100 more updates show the creatures keep running on the values
        // held in range.
        ASSERT_EQ(result, save::ESaveLoad::Loaded) << error;
        ASSERT_FALSE(back.Animals().empty());
        EXPECT_TRUE(c.inRange(*back.Animals()[0]));
        for (int i = 0; i < 100; ++i)
            back.Update(16);
    }
    ClearAnimalPrototypes();
}
