// The animal rows, their descriptions and the prototype registry.
#include "world/creatures/AnimalConfig.h"

#include <cstdio>
#include <map>
#include <memory>

#include "core/Random.h"
#include "data/CDataError.h"
#include "data/CXmlDataReader.h"
#include "world/creatures/AnimalComponents.h"
#include "world/creatures/CAquarium.h"

namespace tilvan
{

namespace
{

// The row's attribute names, in the order that GetRow fills its outputs.
constexpr const char* kElement = "animal";
constexpr const char* kAttributes[] = {"id",    "type",       "behavior", "move",  "rotate",
                                       "think", "logo_image", "scale",    "min_z", "max_z"};

std::map<std::string, std::unique_ptr<CAnimal>>& Prototypes()
{
    // Created on first use and never destroyed, so the map still exists during static destruction
    // at exit.
    static auto* prototypes = new std::map<std::string, std::unique_ptr<CAnimal>>();
    return *prototypes;
}

// Reports a description of the row that cannot be used.
struct RowCheck {
    // A reference: the check must not outlive the reader whose source name it holds.
    const std::string& mFile;
    int mRow;
    void Fail(const char* field, const std::string& reason) const
    {
        // Throwing stops the whole load; rows loaded before this one stay in the registry.
        throw CDataError(mFile, kElement, mRow, field, reason);
    }
    void Values(const char* field, int got, int wanted) const
    {
        // sscanf's count is compared, so a missing or unreadable value fails. An empty text gives
        // EOF, which also fails.
        if (got != wanted)
            Fail(field, "needs " + std::to_string(wanted) + " values");
    }
    void Range(const char* field, int lo, int hi) const
    {
        // Equal bounds pass.
        if (hi < lo)
            Fail(field, "the smaller value must come first");
    }
};

void SetPicture(CPicture& picture, const char* id)
{
    picture.mImage = std::string(id);
}

// Builds the controller from the behavior text; a wrong value count throws before the weights are
// set.
std::unique_ptr<CController> MakeController(bool fish, const std::string& text, const RowCheck& check)
{
    int w[3] = {0, 0, 0};
    // Fish and sharks read three weights plus the bob's amplitude and frequency, as in "5 3 2 4
    // 0.5"; creepers read the three weights alone.
    if (fish) {
        auto c = std::make_unique<CFishController>();
        check.Values("behavior",
                     std::sscanf(text.c_str(), "%i %i %i %f %f", &w[0], &w[1], &w[2], &c->amplitude, &c->frequency), 5);
        c->SetWeights(w[0], w[1], w[2]);
        return c;
    }
    auto c = std::make_unique<CCreeperController>();
    check.Values("behavior", std::sscanf(text.c_str(), "%i %i %i", &w[0], &w[1], &w[2]), 3);
    c->SetWeights(w[0], w[1], w[2]);
    return c;
}

std::unique_ptr<CActivity> MakeMover(EAnimalKind kind, const std::string& text, const RowCheck& check)
{
    // %511s reads one word of at most 511 characters, leaving room for the terminator in these
    // buffers.
    char picture[512] = {0};
    char attack[512] = {0};
    switch (kind) {
    case EAnimalKind::Creeper: {
        auto m = std::make_unique<CCreeperMover>();
        int collect = 0;
        check.Values("move",
                     std::sscanf(text.c_str(), "%511s %f %i %i %i", picture, &m->speed, &m->min_cycles, &m->max_cycles,
                                 &collect),
                     5);
        check.Range("move", m->min_cycles, m->max_cycles);
        // Any non-zero fifth value turns on bonus collecting.
        m->collect = collect != 0;
        SetPicture(m->walk_image, picture);
        return m;
    }
    case EAnimalKind::Fish: {
        auto m = std::make_unique<CFishMover>();
        check.Values(
            "move", std::sscanf(text.c_str(), "%511s %f %i %i", picture, &m->speed, &m->min_cycles, &m->max_cycles), 4);
        check.Range("move", m->min_cycles, m->max_cycles);
        SetPicture(m->swim_image, picture);
        return m;
    }
    case EAnimalKind::Octopus: {
        auto m = std::make_unique<COctopusMover>();
        check.Values(
            "move",
            std::sscanf(text.c_str(), "%511s %f %f %i %i", picture, &m->speed, &m->hop, &m->min_cycles, &m->max_cycles),
            5);
        check.Range("move", m->min_cycles, m->max_cycles);
        SetPicture(m->swim_image, picture);
        return m;
    }
    case EAnimalKind::Shark: {
        auto m = std::make_unique<CSharkMover>();
        check.Values("move",
                     std::sscanf(text.c_str(), "%511s %511s %f %i %i", picture, attack, &m->speed, &m->min_cycles,
                                 &m->max_cycles),
                     5);
        check.Range("move", m->min_cycles, m->max_cycles);
        SetPicture(m->swim_image, picture);
        SetPicture(m->attack_image, attack);
        return m;
    }
    }
    // Reached only for a kind outside the switch.
    return nullptr;
}

bool KindOf(const std::string& type, EAnimalKind& kind)
{
    static const std::map<std::string, EAnimalKind> kinds{{"creeper", EAnimalKind::Creeper},
                                                          {"fish", EAnimalKind::Fish},
                                                          {"octopus", EAnimalKind::Octopus},
                                                          {"shark", EAnimalKind::Shark}};
    auto it = kinds.find(type);
    if (it == kinds.end())
        return false;
    kind = it->second;
    return true;
}

} // namespace

void DeclareAnimalConfig(CXmlDataReader& reader)
{
    reader.DeclareRow(kElement, kAttributes);
}

// For each row: the kind is found, then rotate, think and the z range are checked, and the
// controller and mover are built as constructor arguments whose checks may also throw.
void LoadAnimalConfig(CXmlDataReader& reader)
{
    for (int i = 0, rows = reader.GetRowCount(kElement); i < rows; ++i) {
        std::string id, type, behavior, move, rotate, think, logo, scale;
        int minz = 0, maxz = 0;
        reader.GetRow(kElement, i, id, type, behavior, move, rotate, think, logo, scale, minz, maxz);
        EAnimalKind kind;
        // A row of an unknown type is skipped silently, before any check.
        if (!KindOf(type, kind))
            continue;
        const RowCheck check{reader.Source(), i};
        // Sharks use the fish controller too.
        const bool fish = kind == EAnimalKind::Fish || kind == EAnimalKind::Shark;

        auto rotater = std::make_unique<CRotater>();
        // One buffer serves both the rotate and think pictures; SetPicture copies it into the
        // picture before it is reused.
        char picture[512] = {0};
        check.Values("rotate", std::sscanf(rotate.c_str(), "%511s", picture), 1);
        SetPicture(rotater->turn_image, picture);

        auto thinker = std::make_unique<CThinker>();
        check.Values("think",
                     std::sscanf(think.c_str(), "%511s %i %i %i", picture, &thinker->min_pause, &thinker->max_pause,
                                 &thinker->max_reps),
                     4);
        // The pause bounds must be in order, and max_reps must be at least 1 for CThinker::Start's
        // draw.
        check.Range("think", thinker->min_pause, thinker->max_pause);
        if (thinker->max_reps < 1)
            check.Fail("think", "needs at least one repetition");
        SetPicture(thinker->pause_image, picture);
        // min_z ≤ max_z keeps CreateAnimal's layer draw over a non-empty range.
        if (maxz < minz)
            check.Fail("max_z", "must not be below min_z");

        auto animal = std::make_unique<CAnimal>(kind, MakeController(fish, behavior, check),
                                                MakeMover(kind, move, check), std::move(rotater), std::move(thinker));
        animal->logoimage = logo;
        animal->logoimage.AddFlags(CImage::STOP_ANIMATION);
        animal->id = id;
        float lo = 1.0f, hi = 1.0f;
        // The scale is set only when both values are read; otherwise CAnimal's own values stay.
        if (std::sscanf(scale.c_str(), "%f %f", &lo, &hi) == 2) {
            animal->minscale = lo;
            animal->maxscale = hi;
        }
        animal->minz = minz;
        animal->maxz = maxz;
        // emplace keeps the first prototype for an id; a later row with the same id is dropped.
        Prototypes().emplace(id, std::move(animal));
    }
}

void AddAnimalPrototype(std::unique_ptr<CAnimal> prototype)
{
    // The id is copied first so that the key is not read from the pointer being moved.
    const std::string id = prototype->id;
    Prototypes().emplace(id, std::move(prototype));
}

void ClearAnimalPrototypes()
{
    // Pointers returned by FindAnimalPrototype no longer point to a prototype after this.
    Prototypes().clear();
}

const CAnimal* FindAnimalPrototype(const std::string& id)
{
    auto it = Prototypes().find(id);
    return it == Prototypes().end() ? nullptr : it->second.get();
}

CAnimal* CreateAnimal(const std::string& id)
{
    const CAnimal* prototype = FindAnimalPrototype(id);
    CAquarium* aquarium = CAquarium::Current();
    // Without an aquarium nothing would own the creature.
    if (!prototype || !aquarium)
        return nullptr;
    // Each creature is a clone, and the prototype stays in the registry.
    std::unique_ptr<CAnimal> animal = prototype->Clone();
    animal->dir = RandomSign();
    // The layer is drawn from min_z to max_z inclusive: 2 and 4 give 2 + Rand() % 3.
    animal->SetLayer(animal->minz + Olvarn::Rand() % (animal->maxz - animal->minz + 1));
    animal->visible = true;
    CAnimal* made = animal.get();
    // The aquarium owns the creature; the returned pointer is only a view of it.
    aquarium->Add(std::move(animal));
    return made;
}

} // namespace tilvan
