// Saves of the board: round trips, damaged saves, and the exact rows the format has.
#include <gtest/gtest.h>

#include <algorithm>

#include "BoardFixture.h"
#include "board/BoardSave.h"
#include "board/BonusKinds.h"
#include "board/CElementCreator.h"
#include "board/CGrid.h"
#include "board/CPipeline.h"
#include "core/Random.h"
#include "data/CSaveObject.h"
#include "data/DataCodecs.h"
#include "shell/CImage.h"
#include "support/TempDir.h"

using namespace tilvan;

namespace
{

// Fixture shared by the save tests; every test writes through SaveToFile into the same save.dat of
// its own temporary directory, so each save replaces the one before it.
struct BoardSaveTest : ::testing::Test {
    void SetUp() override
    {
        boardtest::LoadTestTypes();
        // A fixed seed keeps every random draw the same on each run, which the draw counts and the
        // compared timers depend on.
        Olvarn::ThreadRandom().Seed(77);
        // The board's save classes must be registered before anything is written or loaded.
        RegisterBoardSaveClasses();
        // The pictures' rows, as the shell registers them at start-up.
        if (!save::CSaveObjectRegistry::Instance().IsRegistered(CImage::kClassId))
            save::CSaveObjectRegistry::Instance().Register(nullptr, CImage::kClassId, &CImage::DeclareReaderSchema,
                                                           &CImage::DeclareWriterSchema);
    }
    // The rows of a saved file, the transform undone.
    std::string SavedText(const std::string& path)
    {
        // Always reads save.dat, the file SaveToFile last wrote; applying XmlDataCrypt to the
        // stored bytes gives the plain rows.
        std::string bytes = dir.ReadFile("save.dat");
        XmlDataCrypt(bytes);
        return bytes;
    }
    // Writes any saveable root to save.dat and returns the full path. A failed write is reported
    // with its error but does not stop the test.
    template <typename T> std::string SaveToFile(T& root)
    {
        std::string error;
        EXPECT_TRUE(save::WriteSaveFile(dir.File("save.dat"), root, &error)) << error;
        return dir.File("save.dat");
    }
    testsupport::TempDir dir;
};

// Enabled flags for a whole board: cells with index below 780 are on and every cell from 780 up is
// off.
std::array<bool, CGrid::kCells> Board()
{
    std::array<bool, CGrid::kCells> a;
    for (int i = 0; i < CGrid::kCells; ++i)
        a[i] = i < 780; // the last column is not part of this board
    return a;
}

} // namespace

TEST_F(BoardSaveTest, GridRoundTrip)
{
    CGrid grid;
    grid.Configure(FPoint(40.5f, 12), Board());
    CElement e(3);
    e.SetRotation(2);
    // Three copies of the same turned piece, placed in columns 0, 10 and 20 of row 2. For column
    // 10 the position is x = 40.5 + 200 + centre.x and y = 12 + 70 - 35 + centre.y, with the grid
    // offset of (40.5, 12) added in.
    for (int c : {0, 10, 20}) {
        FPoint centre = e.GetCenter();
        e.SetPosition(40.5f + c * 20 + centre.x, 12 + 2 * 35 - 35 + centre.y);
        grid.InsertElement(e);
    }
    // At least two of the three insertions must succeed for the piece comparisons below to mean
    // anything.
    ASSERT_GE(grid.GetElements().size(), 2u);
    grid.AddPearl();
    // With no minimum the pearl can be shown at once, and the 700 of pearl time gives the save a
    // time other than its start.
    grid.GetPearls()[0]->min_percent = 0;
    grid.UpdateCompletion();
    grid.GetPearls()[0]->mPearl.Update(700);
    grid.Update(10);

    CGrid loaded;
    std::string error;
    ASSERT_EQ(save::LoadSaveFile(SaveToFile(grid), loaded, &error), save::ESaveLoad::Loaded) << error;
    EXPECT_FLOAT_EQ(loaded.GetOffset().x, 40.5f);
    EXPECT_EQ(loaded.IsFull(), grid.IsFull());
    EXPECT_FLOAT_EQ(loaded.GetCompletion(), grid.GetCompletion());
    // Each cell's free, enabled and centre values must come back, so the cells taken by the saved
    // pieces stay taken.
    for (int i = 0; i < CGrid::kCells; ++i) {
        EXPECT_EQ(loaded.GetCells()[i].mFree, grid.GetCells()[i].mFree) << i;
        EXPECT_EQ(loaded.GetCells()[i].mEnabled, grid.GetCells()[i].mEnabled) << i;
        EXPECT_FLOAT_EQ(loaded.GetCells()[i].mCenter.x, grid.GetCells()[i].mCenter.x);
    }
    // Pieces come back in the order they were saved, so index i on each board names the same
    // piece.
    ASSERT_EQ(loaded.GetElements().size(), grid.GetElements().size());
    for (size_t i = 0; i < grid.GetElements().size(); ++i) {
        const auto& a = *grid.GetElements()[i];
        const auto& b = *loaded.GetElements()[i];
        EXPECT_EQ(b.x, a.x);
        EXPECT_EQ(b.y, a.y);
        EXPECT_EQ(b.element.GetId(), a.element.GetId());
        EXPECT_EQ(b.element.GetRotation(), 2);
        EXPECT_FLOAT_EQ(b.element.GetPosition().y, a.element.GetPosition().y);
        EXPECT_EQ(b.element.IsMoving(), a.element.IsMoving());
    }
    ASSERT_EQ(loaded.GetPearls().size(), 1u);
    const CPearl& p = loaded.GetPearls()[0]->mPearl;
    EXPECT_TRUE(p.IsShown());
    EXPECT_FLOAT_EQ(p.GetTime(), grid.GetPearls()[0]->mPearl.GetTime());
    EXPECT_EQ(loaded.GetPearls()[0]->x, grid.GetPearls()[0]->x);
    // A removal on the loaded board frees the cells of the loaded piece.
    EXPECT_TRUE(loaded.RemoveElement(&loaded.GetElements()[0]->element));
}

TEST_F(BoardSaveTest, DamagedSavesAreReportedNotTaken)
{
    // Pieces that claim the same slots cannot both be restored.
    boardtest::FlatWater water;
    CPipeline pipe(&water);
    pipe.AppendLoaded(CPipelineElement(&pipe, CElement(1), 30, 600, 0, 0, 4, 110));
    pipe.AppendLoaded(CPipelineElement(&pipe, CElement(1), 70, 600, 0, 0, 5, 130));
    std::string path = SaveToFile(pipe);
    CPipeline loaded(&water);
    std::string error;
    EXPECT_EQ(save::LoadSaveFile(path, loaded, &error), save::ESaveLoad::Damaged);
    EXPECT_NE(error.find("slot"), std::string::npos) << error;
    // A board whose cell flags are cut short.
    CGrid grid;
    grid.Configure(FPoint(0, 0), Board());
    // SaveToFile returns a full path, and ReadFile wants the name inside the directory, so the
    // directory and its separator are cut off.
    std::string bytes = dir.ReadFile(SaveToFile(grid).substr(dir.Path().size() + 1));
    XmlDataCrypt(bytes);
    // The 13 characters of empty_cells=" are skipped, and the next 20 flag characters are removed
    // from the plain text.
    size_t at = bytes.find("empty_cells=\"") + 13;
    bytes.erase(at, 20);
    // Applying XmlDataCrypt again gives the stored form, so the load sees a damaged board and not
    // an unreadable file.
    XmlDataCrypt(bytes);
    CGrid damaged;
    // LoadSaveBytes loads from memory; the error must mention 1600.
    EXPECT_EQ(save::LoadSaveBytes(bytes, damaged, &error), save::ESaveLoad::Damaged);
    EXPECT_NE(error.find("1600"), std::string::npos) << error;
}

TEST_F(BoardSaveTest, PipelineAndCreatorRoundTrip)
{
    boardtest::FlatWater water;
    CPipeline pipe(&water);
    pipe.AddElement(CElement(0), 100, 10, false);
    pipe.AddElement(CElement(2), 100, 10, false);
    pipe.AddBonusElement(CElement(1));
    // 600 updates of 10 let the first piece fall into the water, which the assertion checks before
    // saving.
    for (int i = 0; i < 600; ++i)
        pipe.Update(10);
    ASSERT_TRUE(pipe.IsInWater(&pipe.GetElements()[0]->element));
    CElement back(1);
    back.SetPosition(10, 300);
    // A third piece inserted into the row, which the loaded pipeline must still see as inserted.
    pipe.InsertElementAt(back, 90, 30);

    CPipeline loaded(&water);
    std::string error;
    ASSERT_EQ(save::LoadSaveFile(SaveToFile(pipe), loaded, &error), save::ESaveLoad::Loaded) << error;
    ASSERT_EQ(loaded.GetElements().size(), 3u);
    // Every slot's content and the free space must match, not just the piece count.
    for (int slot = 0; slot < CPipeline::kSlots; ++slot)
        EXPECT_EQ(loaded.SlotOf(slot), pipe.SlotOf(slot)) << slot;
    EXPECT_EQ(loaded.free_space, pipe.free_space);
    EXPECT_TRUE(loaded.IsInserted(&loaded.GetElements()[2]->element));
    EXPECT_TRUE(loaded.IsInWater(&loaded.GetElements()[0]->element));
    EXPECT_EQ(loaded.GetBonusElements().size(), 1u);

    CGrid grid;
    CElementCreator creator(&pipe, &grid);
    CChanceTable t = MakeChanceTable({1, 2}, {1, 1}, 3, "t");
    CCreatorPlayer player;
    creator.Begin(CCreatorLevel{4, false, 50, 10, 1000, &t}, player);
    creator.Update(10);
    creator.Update(400);
    // The restored creator is built on the same pipeline and grid, so only the creator's own state
    // comes from the save.
    CElementCreator restored(&pipe, &grid);
    ASSERT_EQ(save::LoadSaveFile(SaveToFile(creator), restored, &error), save::ESaveLoad::Loaded) << error;
    EXPECT_EQ(restored.GetLevel(), 3);
    EXPECT_EQ(restored.LastElement(), creator.LastElement());
    EXPECT_FLOAT_EQ(restored.TimeLeft(), creator.TimeLeft());
}

TEST_F(BoardSaveTest, RowsHoldTheFormatsTextByteForByte)
{
    // The exact text the writer puts before the first row.
    const std::string header = "<?xml version=\"1.0\"?>\n<data>\n";
    // The picture's own "image" row comes first; the owner's "image" attribute holds its row.
    const std::string image = "\t<image pos=\"100. 50. \" time=\"0.\" flags=\"0\" dimensions=\"1. 1. \" scale=\"1.\" "
                              "size=\"0. 0. \" id=\"IMAGE_PEARL\"/>\n";
    CPearl pearl;
    pearl.SetPosition(FPoint(100, 50));
    // A pearl at (100, 50) with nothing else set; the whole file is compared, so any change to the
    // format fails here.
    SaveToFile(pearl);
    EXPECT_EQ(SavedText("save.dat"), header + image +
                                         "\t<pearl pos=\"100. 50. \" image=\"0\" enabled=\"0\" time=\"10000.\" "
                                         "dead=\"0\"/>\n</data>");

    // A list of child rows ends with one more blank: "0 1  ", and " " when empty.
    boardtest::FlatWater water;
    CPipeline empty(&water);
    SaveToFile(empty);
    EXPECT_NE(SavedText("save.dat").find("<pipeline elements=\" \" bonus_elements=\" \""), std::string::npos)
        << SavedText("save.dat");
    CPipeline pipe(&water);
    pipe.AddElement(CElement(0), 100, 10, false);
    pipe.AddElement(CElement(2), 100, 10, false);
    SaveToFile(pipe);
    const std::string text = SavedText("save.dat");
    // Two pipeline pieces list as indices 0 and 1, each with a blank, and one closing blank.
    EXPECT_NE(text.find("<pipeline elements=\"0 1  \" bonus_elements=\" \""), std::string::npos) << text;
    EXPECT_NE(text.find("<pipeline_element element=\"0\" "), std::string::npos) << text;
    EXPECT_NE(text.find("<pipeline_element element=\"1\" "), std::string::npos) << text;
    // Each element's "image" names its picture's row, in the order they were saved.
    EXPECT_NE(text.find(" image=\"0\" rotate_sign="), std::string::npos) << text;
    EXPECT_NE(text.find(" image=\"1\" rotate_sign="), std::string::npos) << text;
    // No piece is saved with an empty picture reference.
    EXPECT_EQ(text.find(" image=\"\""), std::string::npos) << text;
}

namespace
{

// The draws made on this thread's generator since it stood at `start`.
int DrawsSince(uint32_t start)
{
    // Replays a generator from start, counting Next calls until its state matches the thread's
    // generator; -1 means more than 99 draws or a state that was never reached.
    Olvarn::Random r(start);
    for (int n = 0; n < 100; ++n, r.Next())
        if (r.State() == Olvarn::ThreadRandom().State())
            return n;
    return -1;
}

} // namespace

// A bonus draws its creature whenever it is made: for a new piece, a copy and a loaded piece; an
// assignment passes the creature on as it is, and a collected bonus leaves none.
TEST_F(BoardSaveTest, EveryBonusMadeDrawsItsCreatureOnce)
{
    ClearBonusTable();
    // The second row lists four creatures with mixed separators; each drawn creature must be one
    // of the four names in creatures.
    AddBonusRow("", 0, 0, 0, 0, 1, 0);
    AddBonusRow("blue, red green;;gold", 10, 0, 0, 0, 1, 0);
    const std::vector<std::string> creatures{"blue", "red", "green", "gold"};
    CElement carrier(1, kBonusPufferfish);
    CElement target(2, kBonusNone);
    struct Case {
        const char* name;
        bool copy;
        int type, kind;
        int draws, kindAfter;
    };
    const Case cases[] = {
        {"a new piece", false, 1, kBonusPufferfish, 1, kBonusPufferfish},
        {"a new piece without bonus", false, 1, kBonusNone, 0, kBonusNone},
        {"a piece of type 0 never carries one", false, 0, kBonusPufferfish, 0, kBonusNone},
        {"a kind without a row", false, 1, kBonusGoldy, 0, kBonusGoldy},
        {"a copy", true, 0, 0, 1, kBonusPufferfish},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t start = Olvarn::ThreadRandom().State();
        // A copy of the carrier is a new piece, so it draws its own creature once.
        const CElement e = c.copy ? CElement(carrier) : CElement(c.type, c.kind);
        EXPECT_EQ(DrawsSince(start), c.draws);
        EXPECT_EQ(e.GetBonusKind(), c.kindAfter);
        const bool carries = c.kindAfter == kBonusPufferfish;
        // A carrier's creature matches exactly one name; a piece without the bonus has an empty
        // creature.
        EXPECT_EQ(std::count(creatures.begin(), creatures.end(), e.GetBonus().animal), carries ? 1 : 0)
            << e.GetBonus().animal;
        EXPECT_EQ(e.GetBonus().animal.empty(), !carries);
    }

    uint32_t start = Olvarn::ThreadRandom().State();
    // Assignment copies the carrier's creature and draws nothing.
    target = carrier;
    EXPECT_EQ(DrawsSince(start), 0);
    EXPECT_EQ(target.GetBonus().animal, carrier.GetBonus().animal);

    CElement loaded;
    std::string error;
    const std::string path = SaveToFile(carrier);
    start = Olvarn::ThreadRandom().State();
    // Loading builds the piece anew, so it draws once, just like a new piece.
    ASSERT_EQ(save::LoadSaveFile(path, loaded, &error), save::ESaveLoad::Loaded) << error;
    EXPECT_EQ(DrawsSince(start), 1);
    EXPECT_EQ(loaded.GetBonusKind(), kBonusPufferfish);
    EXPECT_FALSE(loaded.GetBonus().animal.empty());

    start = Olvarn::ThreadRandom().State();
    // Collecting draws nothing and leaves no kind and no creature.
    loaded.CollectBonus();
    EXPECT_EQ(DrawsSince(start), 0);
    EXPECT_EQ(loaded.GetBonusKind(), kBonusNone);
    EXPECT_TRUE(loaded.GetBonus().animal.empty());
    // The table is cleared so later tests start without bonus rows.
    ClearBonusTable();
}
