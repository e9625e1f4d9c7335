// The skeleton every creature component shares: its save class and schema, its row written and
// read from the fields it names, and its copy for another creature.
#pragma once

#include <memory>
#include <utility>

#include "data/CSaveObject.h"
#include "data/CSaveSchema.h"
#include "data/CXmlDataReader.h"
#include "data/CXmlDataWriter.h"

namespace tilvan
{

class CAnimal;

// Self declares `static const save::CSaveSchema kSchema` and `Fields(f)`, which calls f with its
// saved fields in the order of the schema's attributes (children as save::Child).
template <typename Self, typename Base, int Id> class CSavedPart : public Base
{
public:
    static constexpr int kClassId = Id;

    int Save() override
    {
        return Me().Fields(
            [](const auto&... values) { return save::SaveWriter().WriteRow(Self::kSchema.mElement, values...); });
    }
    void Load(int row) override
    {
        Me().Fields([row](auto&&... outs) {
            // A component that saves nothing reads no row.
            if constexpr (sizeof...(outs) > 0)
                save::SaveReader().GetRow(Self::kSchema.mElement, row, outs...);
            return 0;
        });
    }
    int GetClassId() const override { return kClassId; }
    static void Register() { save::RegisterSchema<Self::kSchema>(kClassId); }

private:
    Self& Me() { return static_cast<Self&>(*this); }
};

// A controller or an activity (or a kind of either): a saved part that is copied along with the
// creature it belongs to.
template <typename Self, typename Base, int Id> class CAnimalPart : public CSavedPart<Self, Base, Id>
{
public:
    // The copy is handed out as the controller or activity the base's CloneFor names.
    using Copy = decltype(std::declval<const Base&>().CloneFor(nullptr));

    Copy CloneFor(CAnimal* owner) const override
    {
        auto copy = std::make_unique<Self>(static_cast<const Self&>(*this));
        copy->animal = owner;
        return copy;
    }
};

} // namespace tilvan
