// The creatures' components: the two controllers, the rotater, the thinker, the fall into the
// water and the four movers, with their saved rows.
#pragma once

#include <memory>
#include <string>

#include "world/creatures/AnimalPart.h"
#include "world/creatures/CAnimal.h"

namespace tilvan
{

class CCreeperController : public CAnimalPart<CCreeperController, CController, 7001>
{
public:
    static const save::CSaveSchema kSchema;
    template <typename F> auto Fields(F&& f) { return f(); }
};

class CFishController : public CAnimalPart<CFishController, CController, 7002>
{
public:
    static const save::CSaveSchema kSchema;
    template <typename F> auto Fields(F&& f) { return f(last_dy, time, y, inited); }
    void Update(float ms) override;

    float last_dy = 0;
    float amplitude = 0;
    float frequency = 0;
    float time = 0;
    float y = 0;
    bool inited = false;
};

class CRotater : public CAnimalPart<CRotater, CActivity, 7008>
{
public:
    static const save::CSaveSchema kSchema;
    template <typename F> auto Fields(F&& f) { return f(time, is_half_turn); }
    bool Start() override;
    bool Update(float ms) override;

    CPicture turn_image;
    float time = 0;
    bool is_half_turn = false;
};

class CThinker : public CAnimalPart<CThinker, CActivity, 7009>
{
public:
    static const save::CSaveSchema kSchema;
    template <typename F> auto Fields(F&& f) { return f(state, time, rep_left); }
    bool Start() override;
    bool Update(float ms) override;

    int state = 0;
    int rep_left = 0;
    float time = 0;
    CPicture pause_image;
    int min_pause = 0;
    int max_pause = 0;
    int max_reps = 1;

private:
    float DrawPause() const;
};

// The throw from the drop point: flight time in seconds to fall dy under 600 px/s^2 from vel.y, or 0
// when no real time reaches it (dropped far below the landing point: it lands at once).
float ThrowTime(float velY, float dy);

class CFishFall : public CSavedPart<CFishFall, save::CSaveObject, 7004>
{
public:
    static const save::CSaveSchema kSchema;
    template <typename F> auto Fields(F&& f)
    {
        return f(d_up, d_down, acc, target_scale, max_time, time, vel, d_scale, is_underwater);
    }
    bool Start();
    bool Update(float ms);

    CAnimal* animal = nullptr;
    float d_up = 0;
    float d_down = 0;
    float acc = 0;
    float target_scale = 1;
    float max_time = 0;
    float time = 0;
    FPoint vel{0, 0};
    float d_scale = 0;
    bool is_underwater = false;

private:
    void Land();
};

// Shared by every mover: the swim (or walk) length of n cycles of the picture.
float CyclesTime(const CPicture& picture, int minCycles, int maxCycles);

class CCreeperMover : public CAnimalPart<CCreeperMover, CActivity, 7003>
{
public:
    static const save::CSaveSchema kSchema;
    template <typename F> auto Fields(F&& f) { return f(acc, time, vel, under_water); }
    bool Start() override;
    bool Update(float ms) override;

    float speed = 0;
    float acc = 600;
    CPicture walk_image;
    int min_cycles = 1;
    int max_cycles = 1;
    float time = 0;
    FPoint vel{0, 0};
    bool collect = false;
    bool under_water = false;
};

// What the fish, the octopus and the shark share: a swimmer that arrives from above first falls into
// the water (state 0), then swims in the states of its own kind (1 to 4).
class CSwimMover : public CActivity
{
public:
    // Shows the swim picture and starts the fall or, once in the water, the swim.
    bool Start() final;
    // Moves the fall on or, once in the water, the swim's clock and the swim.
    bool Update(float ms) final;

    int state = 0;
    CFishFall fall;
    float speed = 0;
    CPicture swim_image;
    int min_cycles = 1;
    int max_cycles = 1;
    float time = 0;
    FPoint vel{0, 0};

protected:
    // Readies the fall before it starts: nothing, or what the kind adds to it.
    virtual void PrepareFall() {}
    virtual bool StartSwim() = 0;
    // The state the swim starts in once the fall is over.
    virtual int FirstSwimState() const { return 2; }
    // One step of the swim, its clock already moved on; false once its time is up.
    virtual bool Swim(float ms) = 0;
};

class CFishMover : public CAnimalPart<CFishMover, CSwimMover, 7005>
{
public:
    static const save::CSaveSchema kSchema;
    template <typename F> auto Fields(F&& f) { return f(time, vel, state, save::Child(fall)); }

private:
    bool StartSwim() override;
    bool Swim(float ms) override;
};

class COctopusMover : public CAnimalPart<COctopusMover, CSwimMover, 7007>
{
public:
    static const save::CSaveSchema kSchema;
    template <typename F> auto Fields(F&& f) { return f(time, vel, state, cycle_time, acc, y, save::Child(fall)); }

    float hop = 0;
    float cycle_time = 0;
    float acc = 0;
    float y = 0;

private:
    void PrepareFall() override;
    bool StartSwim() override;
    bool Swim(float ms) override;
    void ResetHop();
};

class CSharkMover : public CAnimalPart<CSharkMover, CSwimMover, 7006>
{
public:
    static const save::CSaveSchema kSchema;
    template <typename F> auto Fields(F&& f) { return f(time, vel, state, save::Child(fall)); }

    CPicture attack_image;

private:
    bool StartSwim() override;
    int FirstSwimState() const override { return 3; }
    bool Swim(float ms) override;
    void Bite();
};

// The save classes 7001 to 7009 with their rows' schemas.
void RegisterAnimalComponentClasses();

} // namespace tilvan
