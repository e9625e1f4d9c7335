// The creature: its update by activities, its copy and its saved row.
#include "world/creatures/CAnimal.h"

#include <algorithm>
#include <string>

#include "core/Random.h"
#include "data/SaveRanges.h"
#include "graphics/Image.h"
#include "world/creatures/AnimalComponents.h"
#include "world/creatures/CScaledCels.h"

namespace tilvan
{

namespace
{

// The column names in the order Save writes and Load reads the fields; the reader and the writer
// both declare this one list, so a field added to the row must be added here, in Save and in Load
// at the same place.
constexpr const char* kAttributes[] = {"id",       "state",    "image",   "logoimage", "pos",        "targetpos",
                                       "minscale", "maxscale", "scale",   "isfalling", "minz",       "maxz",
                                       "dir",      "mover",    "rotater", "thinker",   "controller", "isfirsttime"};

} // namespace

// The random state (0 to 2) and facing are only starting values: the first Update sets the state
// to 0 and starts the mover, and the facing stays unless something changes it.
CAnimal::CAnimal(EAnimalKind kind_, std::unique_ptr<CController> controller_, std::unique_ptr<CActivity> mover_,
                 std::unique_ptr<CActivity> rotater_, std::unique_ptr<CActivity> thinker_)
    : CLayerObject(false, 0), state(Olvarn::Rand() % 3), dir(RandomSign()), mKind(kind_),
      controller(std::move(controller_)), mover(std::move(mover_)), rotater(std::move(rotater_)),
      thinker(std::move(thinker_))
{
    // Each part learns its owner so its Update can act on this creature; all four parts must be
    // given, as none is checked for null before this.
    controller->animal = this;
    mover->animal = this;
    rotater->animal = this;
    thinker->animal = this;
}

// Every field is copied except isfirsttime, which is set to true so the copy draws its own scale
// and starts its mover on its first Update; each part is copied by its CloneFor with the new
// creature as owner.
CAnimal::CAnimal(const CAnimal& o)
    : CLayerObject(o), save::CSaveObject(o), id(o.id), state(o.state), image(o.image), logoimage(o.logoimage),
      pos(o.pos), targetpos(o.targetpos), minscale(o.minscale), maxscale(o.maxscale), scale(o.scale),
      isfalling(o.isfalling), minz(o.minz), maxz(o.maxz), dir(o.dir), isfirsttime(true), mKind(o.mKind),
      controller(o.controller->CloneFor(this)), mover(o.mover->CloneFor(this)), rotater(o.rotater->CloneFor(this)),
      thinker(o.thinker->CloneFor(this))
{
}

CAnimal::~CAnimal() = default;

// Only a facing of -1 mirrors the picture; any other value shows it unmirrored.
void CAnimal::ApplyFacing()
{
    if (dir == -1)
        image.AddFlags(CImage::MIRRORED);
    else
        image.RemoveFlags(CImage::MIRRORED);
}

void CAnimal::Draw(Olvarn::Graphics& g)
{
    // The position is the picture's centre: with pos.x 100 and a width of 40 the picture is drawn
    // from x 80.
    const int x = int(pos.x - float(PixelWidth()) / 2.0f), y = int(pos.y - float(PixelHeight()) / 2.0f);
    // Each creature keeps its own size and turns about: stretching and mirroring every frame would
    // cost the most of a frame.
    if (!CScaledCels::Draw(g, image, x, y))
        image.DrawAt(g, x, y);
}

void CAnimal::Update(float ms)
{
    // busy starts true, so on the first step, or with a state outside 0 to 2, no next activity is
    // chosen.
    image.Update(ms);
    bool busy = true;
    if (!isfirsttime) {
        controller->Update(ms);
        if (state == 0)
            busy = mover->Update(ms);
        else if (state == 1)
            busy = rotater->Update(ms);
        else if (state == 2)
            busy = thinker->Update(ms);
    }
    // The first step runs no activity: it picks a scale in [minscale, maxscale), e.g. minscale
    // 0.5, maxscale 1.5 and a draw of 250 give 0.5 + 0.25 * 1.0 = 0.75, then starts the mover.
    if (isfirsttime) {
        isfirsttime = false;
        state = 0;
        scale = minscale + float(Olvarn::Rand() % 1000) / 1000.0f * (maxscale - minscale);
        mover->Start();
        return;
    }
    if (busy)
        return;
    // Reached only when the running activity answered false; the controller sets the next state
    // from its weights and that activity starts in this same step.
    controller->ChooseNext();
    if (state == 0)
        mover->Start();
    else if (state == 1)
        rotater->Start();
    else if (state == 2)
        thinker->Start();
}

// Each kind saves under its own class id; kClassId is only returned for a value outside the four
// kinds.
int CAnimal::GetClassId() const
{
    switch (mKind) {
    case EAnimalKind::Creeper:
        return 11621;
    case EAnimalKind::Fish:
        return 11622;
    case EAnimalKind::Octopus:
        return 11623;
    case EAnimalKind::Shark:
        return 11624;
    }
    return kClassId;
}

int CAnimal::Save()
{
    // The image, the logo and the four parts are written as child rows; the order must match
    // kAttributes.
    return save::SaveWriter().WriteRow(kElement, id, state, save::Child(image), save::Child(logoimage), pos, targetpos,
                                       minscale, maxscale, scale, isfalling, minz, maxz, dir, save::Child(*mover),
                                       save::Child(*rotater), save::Child(*thinker), save::Child(*controller),
                                       isfirsttime);
}

void CAnimal::Load(int row)
{
    save::SaveReader().GetRow(kElement, row, id, state, save::Child(image), save::Child(logoimage), pos, targetpos,
                              minscale, maxscale, scale, isfalling, minz, maxz, dir, save::Child(*mover),
                              save::Child(*rotater), save::Child(*thinker), save::Child(*controller), isfirsttime);
    // The creature moves, turns or thinks (0 to 2) and faces one way or the other (a row without a
    // facing reads 0: it faces right).
    save::RequireRange(state, 0, 2, "creature state");
    // Any negative facing becomes -1 and any other becomes 1: 0 or 5 read as 1, -3 as -1.
    dir = dir < 0 ? -1 : 1;
    save::RequirePlace(pos, "creature position");
    save::RequirePlace(targetpos, "creature target");
    // The clamp below keeps the scales in [0.01, 100]: a saved 0 becomes 0.01 and 250 becomes 100.
    save::RequireNumbers("creature scale", minscale, maxscale, scale);
    // Its picture is scaled by these: far from zero and far below a screen's size.
    for (float* value : {&minscale, &maxscale, &scale})
        *value = std::clamp(*value, 0.01f, 100.0f);

    // The thinker runs through the states 0 to 2 and counts its repeats down to 0; the movers through
    // 0 to 4.
    auto fall = [](CFishFall& f) {
        save::RequireNumbers("creature's fall", f.d_up, f.d_down, f.acc, f.target_scale, f.max_time, f.time, f.vel,
                             f.d_scale);
    };
    if (auto* t = dynamic_cast<CThinker*>(thinker.get())) {
        save::RequireRange(t->state, 0, 2, "creature's thinking");
        save::RequireNumbers("creature's thinking", t->time);
        // With max_reps 0 the count is kept within 0 to 1: a saved 7 becomes 1 and -2 becomes 0.
        t->rep_left = std::clamp(t->rep_left, 0, std::max(t->max_reps, 1));
    }
    if (auto* r = dynamic_cast<CRotater*>(rotater.get()))
        save::RequireNumbers("creature's turn", r->time);
    if (auto* c = dynamic_cast<CFishController*>(controller.get()))
        save::RequireNumbers("creature's bobbing", c->last_dy, c->time, c->y);
    // The mover is checked by its actual type; an octopus mover is also a swim mover, so it gets
    // the swim checks, its own and the fall checks.
    if (auto* m = dynamic_cast<CCreeperMover*>(mover.get())) {
        save::RequireNumbers("creature's walk", m->acc, m->time, m->vel);
    } else if (auto* m = dynamic_cast<CSwimMover*>(mover.get())) {
        save::RequireRange(m->state, 0, 4, "creature's swim");
        save::RequireNumbers("creature's swim", m->time, m->vel);
        if (auto* octopus = dynamic_cast<COctopusMover*>(m))
            save::RequireNumbers("creature's swim", octopus->cycle_time, octopus->acc, octopus->y);
        fall(m->fall);
    }
}

void CAnimal::DeclareReaderSchema(CXmlDataReader& reader)
{
    reader.DeclareRow(kElement, kAttributes);
}

void CAnimal::DeclareWriterSchema(CXmlDataWriter& writer)
{
    writer.DeclareRow(kElement, kAttributes);
}

} // namespace tilvan
