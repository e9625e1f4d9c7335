// Saved object graphs: row numbers as references, children made by class id, whole save files,
// and damaged saves that fail without harm.
#include <gtest/gtest.h>

#include <loki/Factory.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "SaveFixtures.h"
#include "data/DataCodecs.h"
#include "support/TempDir.h"

using namespace tilvan;
using namespace savefixtures;

namespace
{

class SaveObjects : public ::testing::Test
{
protected:
    void SetUp() override { RegisterSaveFixtures(); }
    testsupport::TempDir dir;
};

// Plain and Crypted both apply XmlDataCrypt once. The tests use Plain to read a written save as
// text and Crypted to store hand-written text, so they rely on one application undoing the other.
std::string Plain(std::string bytes)
{
    XmlDataCrypt(bytes);
    return bytes;
}

std::string Crypted(std::string bytes)
{
    XmlDataCrypt(bytes);
    return bytes;
}

// Two children of one element inside a parent.
class Pair : public save::CSaveObject
{
public:
    // Two Leaf children held by value and saved in one t_pair row.
    Leaf first, second;
    // save::Child turns each child into its row number when writing the parent row, which is why
    // the file shows first="0" and second="1".
    int Save() override { return save::SaveWriter().WriteRow("t_pair", save::Child(first), save::Child(second)); }
    // On load, each row number read from t_pair is used to load that child from its own row.
    void Load(int row) override { save::SaveReader().GetRow("t_pair", row, save::Child(first), save::Child(second)); }
    // Must equal the id that the registrar in ChildrenAreSavedFirstAndReferencedByRow declares.
    int GetClassId() const override { return 9106; }
    static void ReaderSchema(CXmlDataReader& r)
    {
        r.DeclareAttribute("t_pair", "first", "");
        r.DeclareAttribute("t_pair", "second", "");
    }
    static void WriterSchema(CXmlDataWriter& w)
    {
        w.DeclareAttribute("t_pair", "first");
        w.DeclareAttribute("t_pair", "second");
    }
};

} // namespace

TEST_F(SaveObjects, ChildrenAreSavedFirstAndReferencedByRow)
{
    // A static registrar runs once per test run. It gives 9106 schemas but no creator; Pair is
    // only loaded as the top object, never made by id.
    static save::CSaveObjectRegistrar registrar(nullptr, 9106, &Pair::ReaderSchema, &Pair::WriterSchema);
    Pair pair;
    pair.first = MakeLeaf(1);
    pair.second = MakeLeaf(2);
    ASSERT_TRUE(save::WriteSaveFile(dir.File("pair.xml"), pair));
    // The save is stored transformed, so it is turned back into text before searching for the row.
    std::string file = Plain(dir.ReadFile("pair.xml"));
    EXPECT_NE(file.find("<t_pair first=\"0\" second=\"1\"/>"), std::string::npos) << file;

    Pair back;
    std::string error;
    ASSERT_EQ(save::LoadSaveFile(dir.File("pair.xml"), back, &error), save::ESaveLoad::Loaded) << error;
    EXPECT_TRUE(back.first == pair.first);
    EXPECT_TRUE(back.second == pair.second);
}

TEST_F(SaveObjects, PolymorphicChildTextIsIdRowAndBlank)
{
    StateA state;
    state.value = 5;
    save::SaveWriter().Open(dir.File("p.xml"), false, "");
    // The text is the class id, then the row the child was written to, then a blank. It needs an
    // open writer to write that row; null gives "".
    EXPECT_EQ(save::PolymorphicChildText(&state), std::to_string(kStateAId) + " 0 ");
    save::SaveWriter().Close();
    EXPECT_EQ(save::PolymorphicChildText(nullptr), "");

    // Two numbers make an object of that class and load its row; one number makes nothing.
    save::SaveReader().LoadFromMemory("<data><t_state_a value='1'/><t_state_a value='42'/></data>");
    State* made = nullptr;
    // The id and row 1 make a StateA and load the second row, so value is 42. The caller owns the
    // new object and deletes it.
    save::LoadPolymorphicChild(std::to_string(kStateAId) + " 1 ", made);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassId(), kStateAId);
    EXPECT_EQ(made->value, 42);
    delete made;
    made = nullptr;
    // Without the final blank the row number is not taken as a number, and nothing is made.
    save::LoadPolymorphicChild(std::to_string(kStateAId) + " 1", made);
    EXPECT_EQ(made, nullptr);
    save::SaveReader().Clear();
}

TEST_F(SaveObjects, AListOfChildRowsEndsWithOneMoreBlank)
{
    Leaf a = MakeLeaf(1), b = MakeLeaf(2);
    save::SaveWriter().Open(dir.File("l.xml"), false, "");
    // One row number and a blank per child, then one more blank to end the list. An empty list is
    // that blank alone.
    EXPECT_EQ(save::ChildRowsText({&a, &b}), "0 1  ");
    EXPECT_EQ(save::ChildRowsText({}), " ");
    save::SaveWriter().Close();
}

TEST_F(SaveObjects, RegistryKeepsTheFirstCreatorAndThrowsForUnknownIds)
{
    auto& registry = save::CSaveObjectRegistry::Instance();
    // The global reader and writer pointers are the registry's own reader and writer.
    EXPECT_EQ(save::g_pSaveReader, &registry.Reader());
    EXPECT_EQ(save::g_pSaveWriter, &registry.Writer());
    // A second registration of an id keeps its creator but still declares its schema.
    save::CSaveObjectRegistrar again(
        &save::CreateSaveObject<StateB>, kStateAId, [](CXmlDataReader& r) { r.DeclareAttribute("t_again", "v", "d"); },
        [](CXmlDataWriter& w) { w.DeclareAttribute("t_again", "v"); });
    std::unique_ptr<save::CSaveObject> made(registry.CreateObject(kStateAId));
    EXPECT_EQ(made->GetClassId(), kStateAId);
    EXPECT_EQ(registry.Reader().Schema().count("t_again"), 1u);
    EXPECT_EQ(registry.Writer().Schema().count("t_again"), 1u);

    try {
        // An id never registered falls through to the Loki factory, whose error policy throws its
        // exception with "Unknown Type".
        registry.CreateObject(424242);
        ADD_FAILURE() << "no exception";
    } catch (const Loki::DefaultFactoryError<int, save::CSaveObject>::Exception& e) {
        EXPECT_STREQ(e.what(), "Unknown Type");
    }
    EXPECT_TRUE(registry.IsRegistered(kNoCreatorId));
    EXPECT_FALSE(registry.HasCreator(kNoCreatorId));
    // An id registered without a creator throws a C string instead of reaching the factory.
    EXPECT_THROW(registry.CreateObject(kNoCreatorId), const char*);
}

// Every saved class, written and read back, gives an equal graph.
TEST_F(SaveObjects, RoundTripOfEverySavedClass)
{
    struct Case {
        const char* name;
        std::function<Root()> make;
    } cases[] = {
        {"empty root", [] { return Root(); }},
        {"leaf values",
         [] {
             Root r;
             r.leaf = MakeLeaf(3);
             // Quote, ampersand and angle brackets must survive the attribute escaping on the way
             // out and back.
             r.title = "\"quoted\" & <tagged>";
             return r;
         }},
        {"state made by id",
         [] {
             Root r;
             auto a = std::make_unique<StateA>();
             a->value = -17;
             r.state = std::move(a);
             return r;
         }},
        {"state with held child and a list", [] { return MakeGraph(5); }},
        {"state with an empty list", [] { return MakeGraph(0); }},
        {"chain of states",
         [] {
             Root r = MakeGraph(1);
             auto next = std::make_unique<StateB>();
             next->held = MakeLeaf(7);
             auto last = std::make_unique<StateA>();
             last->value = 3;
             next->next = std::move(last);
             // Builds a chain StateB to StateB to StateA through next, each made by class id on
             // load.
             static_cast<StateB&>(*r.state).next = std::move(next);
             return r;
         }},
        {"extreme numbers",
         [] {
             Root r = MakeGraph(1);
             auto& leaf = static_cast<StateB&>(*r.state).leaves[0];
             // The smallest int written as -2147483647 - 1, since 2147483648 does not fit in an
             // int. Next come the largest float, a tiny float and negative zero.
             leaf->count = -2147483647 - 1;
             leaf->ratio = 3.4028235e38f;
             leaf->pos = {1e-30f, -0.0f};
             return r;
         }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Root original = c.make();
        std::string error;
        ASSERT_TRUE(save::WriteSaveFile(dir.File("saves/round.xml"), original, &error)) << error;
        testsupport::SaveFuzzSeed("savefile", std::string("round-") + c.name, dir.ReadFile("saves/round.xml"));
        Root back;
        ASSERT_EQ(save::LoadSaveFile(dir.File("saves/round.xml"), back, &error), save::ESaveLoad::Loaded) << error;
        EXPECT_TRUE(back == original);
        // A successful LoadSaveFile leaves the shared save reader cleared.
        EXPECT_FALSE(save::SaveReader().IsLoaded()) << "the reader is cleared after a load";
    }
}

TEST_F(SaveObjects, DamagedSavesFailWithoutHarm)
{
    // The ids as text, for the hand-written saves below.
    const std::string a = std::to_string(kStateAId), b = std::to_string(kStateBId);
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"unknown class id", "<data><t_root state='31337 0 '/></data>"},
        {"class without a creator", "<data><t_root state='" + std::to_string(kNoCreatorId) + " 0 '/></data>"},
        {"object that is not a state", "<data><t_root state='" + std::to_string(kLeafId) + " 0 '/><t_leaf/></data>"},
        {"dangling child row", "<data><t_root leaf='3'/><t_leaf/></data>"},
        {"dangling state row", "<data><t_root state='" + a + " 2 '/><t_state_a/></data>"},
        {"missing root row", "<data><t_leaf/></data>"},
        {"state that holds itself",
         "<data><t_root state='" + b + " 0 '/><t_state_b held='0' next='" + b + " 0 '/><t_leaf/></data>"},
        {"two states that hold each other", "<data><t_root state='" + b + " 0 '/><t_state_b held='0' next='" + b +
                                                " 1 '/><t_state_b held='0' next='" + b + " 0 '/><t_leaf/></data>"},
        {"parse error", "<data><t_root title='x/></data>"},
        {"other root", "<other/>"},
        {"not text at all", std::string("\0\x01\x02", 3)},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stored in transformed form, as LoadSaveFile reads saves the way WriteSaveFile writes
        // them.
        dir.WriteFile("bad.xml", Crypted(c.text));
        testsupport::SaveFuzzSeed("savefile", std::string("damaged-") + c.name, dir.ReadFile("bad.xml"));
        Root root;
        root.title = "kept";
        std::string error;
        EXPECT_EQ(save::LoadSaveFile(dir.File("bad.xml"), root, &error), save::ESaveLoad::Damaged);
        EXPECT_FALSE(error.empty());
        // Even when the failure comes late in the graph, no partly built state is left in the
        // root.
        EXPECT_EQ(root.state, nullptr) << "no half-made state is handed over";
        EXPECT_FALSE(save::SaveReader().IsLoaded());
    }
    Root root;
    // Only a path with no file at all is Missing, as opposed to Damaged.
    EXPECT_EQ(save::LoadSaveFile(dir.File("none.xml"), root), save::ESaveLoad::Missing);

    // After all that, a good save still loads.
    Root good = MakeGraph(2);
    ASSERT_TRUE(save::WriteSaveFile(dir.File("good.xml"), good));
    ASSERT_EQ(save::LoadSaveFile(dir.File("good.xml"), root), save::ESaveLoad::Loaded);
    EXPECT_TRUE(root == good);
}

// What lies in a save's place and is no save of the game is damaged at once, never waited on nor read
// whole; only nothing at all is missing.
TEST_F(SaveObjects, WhatIsNoSaveFileIsDamagedAtOnceAndOnlyNothingIsMissing)
{
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::function<void(const std::string& path)> make;
        save::ESaveLoad result;
    } cases[] = {
        {"a FIFO nobody writes", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         save::ESaveLoad::Damaged},
        {"a link to an endless device", [](const std::string& path) { fs::create_symlink("/dev/zero", path); },
         save::ESaveLoad::Damaged},
        // Sparse: larger than any save, nothing on disk.
        {"a file past the cap",
         [](const std::string& path) {
             std::ofstream(path, std::ios::binary) << "x";
             // One byte past kMaxSaveFileBytes. resize_file extends the file sparsely, so the test
             // costs no disk space.
             fs::resize_file(path, save::kMaxSaveFileBytes + 1);
         },
         save::ESaveLoad::Damaged},
        {"a folder", [](const std::string& path) { fs::create_directory(path); }, save::ESaveLoad::Damaged},
        {"a link to nothing", [](const std::string& path) { fs::create_symlink(path + ".gone", path); },
         save::ESaveLoad::Damaged},
        {"nothing", [](const std::string&) {}, save::ESaveLoad::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(std::string("saves/") + c.name);
        // Runs in every case; create_directories on an existing folder does nothing.
        fs::create_directories(dir.File("saves"));
        c.make(path);
        Root root;
        root.title = "kept";
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(save::LoadSaveFile(path, root, &error), c.result);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        // Each error names the path it failed on.
        EXPECT_NE(error.find(path), std::string::npos) << error;
        // The title set before the load is unchanged, so nothing was loaded into the root.
        EXPECT_EQ(root.title, "kept") << "nothing was loaded";
        EXPECT_FALSE(save::SaveReader().IsLoaded());
    }
    // The cap holds only what the game never writes: a save of the game still loads after them.
    Root good = MakeGraph(2);
    ASSERT_TRUE(save::WriteSaveFile(dir.File("good.xml"), good));
    Root root;
    ASSERT_EQ(save::LoadSaveFile(dir.File("good.xml"), root), save::ESaveLoad::Loaded);
    EXPECT_TRUE(root == good);
}
