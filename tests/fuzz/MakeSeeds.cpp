// fuzz_seeds OUTDIR: writes seed files for the fuzz targets that read formats no text editor makes,
// each made here by the project's own writers (or laid out byte by byte): OUTDIR/<target>/<file>.
// Uncompressed sound is written for tools/fuzz.sh to encode into the compressed formats.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../board/BoardFixture.h"
#include "../data/SaveFixtures.h"
#include "SavedGameWorld.h"
#include "app/OlvarnAppBase.h"
#include "app/SettingsRegistry.h"
#include "board/BoardSave.h"
#include "board/CElementCreator.h"
#include "board/CGrid.h"
#include "board/CPipeline.h"
#include "board/CPlayerInfo.h"
#include "data/CSaveObject.h"
#include "records/CProfiles.h"
#include "records/CRecords.h"
#include "resources/ImageLib.h"
#include "screens/CMapWindow.h"
#include "shell/CImage.h"
#include "world/creatures/CAquarium.h"

namespace fs = std::filesystem;
using namespace tilvan;

namespace
{
fs::path gOut;

void Write(const std::string& target, const std::string& name, const std::string& bytes)
{
    fs::create_directories(gOut / target);
    std::ofstream out(gOut / target / name, std::ios::binary);
    out << bytes;
    if (!out)
        std::exit(1);
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Put16(std::string& s, unsigned v)
{
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& s, uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// Pictures of a few sizes and kinds: gradients, an alpha edge, one pixel, a wide strip.
void Images()
{
    struct Size {
        int w, h;
        bool alpha;
    } sizes[] = {{1, 1, false}, {8, 8, true}, {33, 7, false}, {64, 2, true}};
    for (const Size& size : sizes) {
        ImageLib::Image image;
        image.Create(size.w, size.h);
        for (int i = 0; i < size.w * size.h; ++i) {
            uint32_t alpha = size.alpha ? static_cast<uint32_t>(i * 255 / (size.w * size.h)) : 255u;
            image.GetBits()[i] = alpha << 24 | static_cast<uint32_t>(i * 0x00030507);
        }
        const std::string base = std::to_string(size.w) + "x" + std::to_string(size.h);
        fs::create_directories(gOut / "png");
        fs::create_directories(gOut / "jpeg");
        if (!ImageLib::SavePng((gOut / "png" / (base + ".png")).string(), image) ||
            !ImageLib::SaveJpeg((gOut / "jpeg" / (base + ".jpg")).string(), image))
            std::exit(1);
    }
}

// Uncompressed TGA (32 bits with alpha) and the smallest GIF (one pixel, two colours).
void OtherImages()
{
    std::string tga(18, '\0');
    tga[2] = 2;  // uncompressed true colour
    tga[12] = 3; // width 3
    tga[14] = 2; // height 2
    tga[16] = 32;
    tga[17] = 8; // alpha bits
    for (int i = 0; i < 6; ++i)
        tga += std::string{static_cast<char>(i * 40), static_cast<char>(255 - i * 40), 0x10, static_cast<char>(0x80)};
    Write("tga", "3x2.tga", tga);
    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0,  0,
                                 0,   ',', 0,   0,   0,   0,   1, 0, 1, 0, 0,    2, 2, 0x44, 0x01, 0,    ';'};
    Write("gif", "1x1.gif", std::string(reinterpret_cast<const char*>(gif), sizeof gif));
}

// A four-channel tracker module: one sample of a saw wave, two patterns of notes and effects.
void Module()
{
    std::string mod(20, '\0');
    mod.replace(0, 10, "seed tune\0", 10);
    for (int s = 0; s < 31; ++s) {
        std::string sample(22, '\0');
        unsigned words = s == 0 ? 32 : 0; // length in 16-bit words
        sample += static_cast<char>(words >> 8);
        sample += static_cast<char>(words & 0xFF);
        sample += '\0';                               // finetune
        sample += static_cast<char>(s == 0 ? 64 : 0); // volume
        sample += '\0';
        sample += '\0'; // loop start
        sample += '\0';
        sample += static_cast<char>(s == 0 ? 32 : 1); // loop length in words
        mod += sample;
    }
    mod += static_cast<char>(3);   // song length
    mod += static_cast<char>(127); // restart
    std::string order(128, '\0');
    order[1] = 1;
    order[2] = 0;
    mod += order + "M.K.";
    const unsigned periods[] = {428, 381, 339, 320, 285, 254, 226, 214};
    for (int pattern = 0; pattern < 2; ++pattern)
        for (int row = 0; row < 64; ++row)
            for (int channel = 0; channel < 4; ++channel) {
                bool note = (row + channel + pattern) % 4 == 0;
                unsigned period = note ? periods[(row / 4 + channel) % 8] : 0;
                unsigned sample = note ? 1 : 0;
                unsigned effect = row == 63 && channel == 0 ? 0xD : (row % 16 == 8 ? 0xA : 0);
                unsigned parameter = effect == 0xA ? 0x02 : 0;
                mod += static_cast<char>((sample & 0xF0) | (period >> 8));
                mod += static_cast<char>(period & 0xFF);
                mod += static_cast<char>(((sample & 0x0F) << 4) | effect);
                mod += static_cast<char>(parameter);
            }
    for (int i = 0; i < 64; ++i)
        mod += static_cast<char>(static_cast<int8_t>(i * 4 - 128));
    Write("module", "tune.mod", mod);
}

// Short sounds as WAV and AU: mono and stereo, 8 and 16 bits; fuzz.sh makes Ogg and MP3 of the WAVs.
void Sounds()
{
    for (int channels : {1, 2})
        for (int bits : {8, 16}) {
            const int rate = 22050, frames = 2205;
            std::string data;
            for (int i = 0; i < frames * channels; ++i) {
                int value = ((i * 37) % 200) - 100;
                if (bits == 8)
                    data += static_cast<char>(value + 128);
                else
                    Put16(data, static_cast<unsigned>(static_cast<uint16_t>(value * 200)));
            }
            std::string wav = "RIFF";
            Put32(wav, static_cast<uint32_t>(36 + data.size()));
            wav += "WAVEfmt ";
            Put32(wav, 16);
            Put16(wav, 1);
            Put16(wav, static_cast<unsigned>(channels));
            Put32(wav, rate);
            Put32(wav, static_cast<uint32_t>(rate * channels * bits / 8));
            Put16(wav, static_cast<unsigned>(channels * bits / 8));
            Put16(wav, static_cast<unsigned>(bits));
            wav += "data";
            Put32(wav, static_cast<uint32_t>(data.size()));
            Write("wav", std::to_string(channels) + "ch" + std::to_string(bits) + ".wav", wav + data);
        }
    // AU: big-endian header, 16-bit linear.
    std::string au = ".snd";
    auto put32be = [&au](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            au += static_cast<char>((v >> shift) & 0xFF);
    };
    put32be(24);
    put32be(400);
    put32be(3);
    put32be(8000);
    put32be(1);
    for (int i = 0; i < 200; ++i) {
        au += static_cast<char>(i);
        au += static_cast<char>(i * 3);
    }
    Write("au", "tone.au", au);
}

// The application as it keeps its settings at the end of a run.
class SettingsApp : public Olvarn::OlvarnAppBase
{
public:
    using Olvarn::OlvarnAppBase::LoadSettings;
    using Olvarn::OlvarnAppBase::SaveSettings;
};

// The settings file as the game leaves it: the values every run saves and the 3D test's findings,
// of each kind the file holds (numbers, texts, bytes), written by the application's own code.
void Settings(const fs::path& home)
{
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    {
        SettingsApp app;
        app.Settings().SetKey("Quendril\\Tamberlo");
        app.LoadSettings();
        app.Sound().SetStoredMusicVolume(0.4);
        app.DisplayControl().Mode().mPreferredX = 120;
        app.DisplayControl().Mode().mPreferredY = 64;
        // The 3D test's findings go to the store as that test writes them, past the demo; its texts
        // keep their closing zero.
        Olvarn::SettingsStore* store = app.Settings().MachineStore();
        if (!store)
            std::exit(1);
        auto put = [store](const char* name, uint32_t type, const std::string& bytes) {
            store->Set(name, type, reinterpret_cast<const unsigned char*>(bytes.data()), uint32_t(bytes.size()));
        };
        auto text = [](const std::string& s) { return s + std::string(1, '\0'); };
        put("Test3D\\Version", Olvarn::SettingsStore::kDWord, std::string("\2\0\0\0", 4));
        put("Test3D\\MinVidMemory", Olvarn::SettingsStore::kDWord, std::string("\6\0\0\0", 4));
        put("Test3D\\DisplayGUID", Olvarn::SettingsStore::kBinary,
            std::string("\x12\x34\0\xff\r\n \\\x80\x7f\1\2\3\4\5\6", 16));
        put("Test3D\\DeviceVideoMemory", Olvarn::SettingsStore::kBinary, std::string("\0\0\0\x10\0\0\0\0", 8));
        put("Test3D\\FailureReason", Olvarn::SettingsStore::kString, text(""));
        put("Test3D\\Warning", Olvarn::SettingsStore::kString, text("Unsupported video card: Mesa llvmpipe"));
        put("Test3D\\DriverKey", Olvarn::SettingsStore::kString, "SDL_VIDEODRIVER=;DISPLAY=:0;/usr/lib/dri=none;");
        app.SaveSettings();
    }
    fs::path stored;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename() == "settings")
            stored = entry.path();
    const std::string bytes = stored.empty() ? std::string() : ReadFile(stored);
    if (bytes.find("dword InProgress 0") == std::string::npos || bytes.find("binary ") == std::string::npos) {
        std::fprintf(stderr, "fuzz_seeds: the settings file was not written as the game writes it\n");
        std::exit(1);
    }
    Write("settings", "game", bytes);
}

// The profiles file and saved games as the game writes them, through its own writers.
void PlayerFiles(const fs::path& home)
{
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    CProfiles profiles(false);
    profiles.AddProfile("Ann", true)->max_level = 3;
    profiles.AddProfile("Bo", false)->max_level = 11;
    profiles.AddProfile("Cy", false);
    if (profiles.Save() < 0)
        std::exit(1);
    fs::path stored;
    for (const auto& entry : fs::recursive_directory_iterator(home))
        if (entry.path().filename() == "profiles.xml")
            stored = entry.path();
    const std::string bytes = ReadFile(stored);
    if (bytes.empty())
        std::exit(1);
    Write("profiles", "three.xml", bytes);
    Write("profilemap", "three.xml", bytes);

    boardtest::LoadTestTypes();
    RegisterBoardSaveClasses();
    if (!save::CSaveObjectRegistry::Instance().IsRegistered(CImage::kClassId))
        save::CSaveObjectRegistry::Instance().Register(nullptr, CImage::kClassId, &CImage::DeclareReaderSchema,
                                                       &CImage::DeclareWriterSchema);
    boardtest::FlatWater water;
    CGrid grid;
    std::array<bool, CGrid::kCells> cells;
    for (int i = 0; i < CGrid::kCells; ++i)
        cells[i] = i < 780;
    grid.Configure(FPoint(40, 12), cells);
    // A piece on the board and a pearl under it, turned and moving.
    CElement placed(1, 0);
    placed.SetRotation(1);
    placed.SetPosition(40 + placed.GetCenter().x, 12 - 35 + placed.GetCenter().y);
    grid.InsertElement(placed);
    CPipeline pipe(&water);
    pipe.AddElement(CElement(0), 100, 10, false);
    pipe.AddElement(CElement(2), 100, 10, false);
    for (int i = 0; i < 30; ++i)
        pipe.Update(16);
    // The bonus level's floating row.
    pipe.AddBonusElement(CElement(3));
    pipe.AddBonusElement(CElement(1, 2));
    CElementCreator creator(&pipe, &grid);
    CPlayerInfo& player = CPlayerInfo::Instance();
    player.Reset();
    player.level = 4;
    player.score = 12345;
    player.points = 17;
    player.pearl_creator.SetLevels({0, 2, 5});
    save::CSaveObject* roots[] = {&grid, &pipe, &creator, &player};
    for (int i = 0; i < 4; ++i) {
        const fs::path file = home / ("save" + std::to_string(i));
        std::string error;
        if (!save::WriteSaveFile(file.string(), *roots[i], &error)) {
            std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
            std::exit(1);
        }
        // The target's first byte picks the root.
        Write("boardsave", "root" + std::to_string(i), std::string(1, static_cast<char>(i)) + ReadFile(file));
    }
    player.Reset();

    // The records file: a few results of the profiles above, written by the records' own writer.
    CRecords records("Player", false);
    records.AddResult(*profiles.FindProfile("Ann"), 5000, 12, 133000000000000000ull);
    records.AddResult(*profiles.FindProfile("Bo"), 91000, 12, 133000000100000000ull);
    records.AddResult(*profiles.FindProfile("Ann"), 700, 12, 133000000200000000ull);
    const fs::path recordsFile = home / "records.xml";
    if (records.SaveTo(recordsFile.string()) < 0)
        std::exit(1);
    Write("recordsfile", "three.xml", ReadFile(recordsFile));
}

// The save registry's own test classes: a root, states made by class id, a chain and leaves.
void SaveFixtureFiles(const fs::path& home)
{
    savefixtures::RegisterSaveFixtures();
    using namespace savefixtures;
    Root root;
    root.title = "seed";
    root.leaf.name = "leaf";
    root.leaf.count = 3;
    root.leaf.pos = CFloatPair{1.5f, -2};
    root.leaf.list = {1, 2, 3};
    auto b = std::make_unique<StateB>();
    b->value = 7;
    b->held.name = "held";
    b->leaves.push_back(std::make_unique<Leaf>());
    b->leaves.push_back(std::make_unique<Leaf>());
    b->next = std::make_unique<StateA>();
    root.state = std::move(b);
    const fs::path file = home / "fixture";
    std::string error;
    if (!save::WriteSaveFile(file.string(), root, &error)) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        std::exit(1);
    }
    Write("savefile", "chain", ReadFile(file));
    Root plain;
    plain.state = std::make_unique<StateA>();
    if (!save::WriteSaveFile(file.string(), plain, &error))
        std::exit(1);
    Write("savefile", "plain", ReadFile(file));
}

// Whole saved games as the game writes them: an ordinary level in play (a piece on the board, a pearl,
// pieces in the pipeline, the fire out, a piece carried), a bonus level with its floating row, and the
// map between two levels; and a level's creatures, one of each kind, some steps into their lives.
void SavedGames(const fs::path& home)
{
    fuzzsupport::EnterSavedGameWorld();
    // The same seeds every time: the pieces the creator draws come from the random numbers.
    Olvarn::ThreadRandom().Seed(5);
    CPlayerInfo& player = CPlayerInfo::Instance();
    constexpr int kTold = CPlayerInfo::start_game_told | CPlayerInfo::last_level_told |
                          CPlayerInfo::bonus_level_described | CPlayerInfo::first_help_shown |
                          CPlayerInfo::second_help_shown;
    auto writeGame = [&](CGameScreen& screen, const std::string& name) {
        const fs::path file = home / name;
        std::string error;
        if (!save::WriteSaveFile(file.string(), screen, &error)) {
            std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
            std::exit(1);
        }
        Write("gamesave", name, std::string(1, '\0') + ReadFile(file));
    };
    for (int levelIndex : {0, 1}) {
        player.Reset();
        player.level = levelIndex;
        player.flags = kTold;
        player.pearl_creator.SetLevels({0, 2});
        CGameScreen screen(false);
        auto* play = new CPlay(nullptr);
        play->SetOwner(&screen);
        if (!fuzzsupport::HandOver(screen, play))
            std::exit(1);
        for (int i = 0; i < 300; ++i)
            screen.Update();
        CLevel& level = play->Level();
        CElement onBoard(1, 0);
        onBoard.SetPosition(100 + onBoard.GetCenter().x, 100 - 35 + onBoard.GetCenter().y);
        level.Grid().InsertElement(onBoard);
        CElement carried(2, 0);
        carried.SetRotation(1);
        play->Cursor().SetState(CCursor::element_state);
        play->Cursor().SetElement(carried);
        play->Cursor().pos = FPoint(400, 300);
        level.Fire().Use();
        play->AddPause(0.5f, 10000);
        player.AddScore(1234, false);
        for (int i = 0; i < 60; ++i)
            screen.Update();
        writeGame(screen, levelIndex == 0 ? "level" : "bonuslevel");
    }
    {
        player.Reset();
        player.level = 0;
        CGameScreen screen(false);
        auto* map = new CMapWindow(nullptr, false);
        if (!fuzzsupport::HandOver(screen, map))
            std::exit(1);
        writeGame(screen, "map");
    }
    player.Reset();

    CAquarium aquarium([] { return 1; });
    for (const char* id : {"crab", "fish", "octopus", "shark"})
        if (CAnimal* animal = CreateAnimal(id))
            animal->pos = FPoint(300, 500);
    for (int i = 0; i < 200; ++i)
        aquarium.Update(16);
    const fs::path file = home / "aquarium";
    std::string error;
    if (!save::WriteSaveFile(file.string(), aquarium, &error)) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", error.c_str());
        std::exit(1);
    }
    Write("gamesave", "aquarium", std::string(1, '\1') + ReadFile(file));
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds OUTDIR\n");
        return 2;
    }
    gOut = argv[1];
    fs::create_directories(gOut);
    const fs::path home = gOut / "home";
    fs::remove_all(home);
    fs::create_directories(home);
    Images();
    OtherImages();
    Module();
    Sounds();
    Settings(home);
    PlayerFiles(home);
    SaveFixtureFiles(home);
    SavedGames(home);
    fs::remove_all(home);
    return 0;
}
