// A piece burnt in the fire while drawing in 3D: it fades where it was carried and melts away in a
// rising cloud of haze.
#pragma once

#include "board/CElement.h"
#include "board/CLevelEffect.h"
#include "world/particles/CParticleSystem.h"

namespace tilvan
{

class CMeltEffect : public level_effects::CLevelEffect
{
public:
    static constexpr int kFadeMs = 300;

    // The piece as it was shown, at its shown position.
    explicit CMeltEffect(const CElement& element);

    void Update(float ms) override;
    void Draw(Olvarn::Graphics& g) override;

    const CParticleSystem& Particles() const { return mParticles; }
    const CElement& Element() const { return mElement; }

    // The haze a piece makes: 2.5 puffs a filled cell of its first shape, at least 10 (8 for a piece too
    // small to reach 10), at most 25.
    static int ParticleCount(const CElement& element);

private:
    void Emit();

    CParticleSystem mParticles{"", "", nullptr, false};
    CElement mElement;
};

} // namespace tilvan
