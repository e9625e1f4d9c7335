// The open framework dialogs of the application by id; the application adds them to its widget
// tree and deletes them, the registry only knows which are open.
#pragma once

#include <map>
#include <vector>

namespace Olvarn
{

class Dialog;

class DialogRegistry
{
public:
    // Files the dialog under the id; an id taken already must have been closed first.
    void Add(int id, Dialog* dialog) { mDialogs[id] = dialog; }
    Dialog* Find(int id) const;
    // Takes the dialog out of the registry: nullptr when none was under the id.
    Dialog* Take(int id);
    // Takes every dialog out, in the order of their ids.
    std::vector<Dialog*> TakeAll();
    int Count() const { return static_cast<int>(mDialogs.size()); }
    bool Empty() const { return mDialogs.empty(); }
    // The lowest id's dialog, nullptr when none is open.
    Dialog* First() const { return mDialogs.empty() ? nullptr : mDialogs.begin()->second; }
    // The open dialogs in the order of their ids.
    std::vector<Dialog*> All() const;

private:
    std::map<int, Dialog*> mDialogs;
};

} // namespace Olvarn
