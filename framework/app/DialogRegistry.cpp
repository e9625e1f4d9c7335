// The application's open dialogs by id.
#include "app/DialogRegistry.h"

namespace Olvarn
{

// Looks dialogs up in a map ordered by id: Find leaves the entry in place, Take and TakeAll remove
// entries, and All copies the pointers out in ascending id order.
Dialog* DialogRegistry::Find(int id) const
{
    auto it = mDialogs.find(id);
    return it == mDialogs.end() ? nullptr : it->second;
}

Dialog* DialogRegistry::Take(int id)
{
    auto it = mDialogs.find(id);
    if (it == mDialogs.end())
        return nullptr;
    Dialog* dialog = it->second;
    // Only the entry goes; the dialog itself is handed back, not deleted.
    mDialogs.erase(it);
    return dialog;
}

std::vector<Dialog*> DialogRegistry::TakeAll()
{
    std::vector<Dialog*> dialogs = All();
    // All has already copied the pointers, so clearing the map loses none of them.
    mDialogs.clear();
    return dialogs;
}

std::vector<Dialog*> DialogRegistry::All() const
{
    std::vector<Dialog*> dialogs;
    dialogs.reserve(mDialogs.size());
    for (const auto& entry : mDialogs)
        dialogs.push_back(entry.second);
    return dialogs;
}

} // namespace Olvarn
