// The save-class registry, the child protocol and the save files.
#include "data/CSaveObject.h"

#include <loki/Factory.h>
#include <loki/Singleton.h>

#include <exception>
#include <set>
#include <utility>

#include "platform/Log.h"
#include "platform/files/Directories.h"
#include "platform/files/Paths.h"

namespace tilvan
{
namespace save
{

// Set to the registry's own reader and writer by its constructor and reset to null by its
// destructor.
CXmlDataReader* g_pSaveReader = nullptr;
CXmlDataWriter* g_pSaveWriter = nullptr;

namespace
{
// Deeper nesting than any game graph has; a save past it is damaged.
const int kMaxLoadDepth = 512;

// The (class id, row) pairs of the objects whose Load is running, shared by every CLoadGuard and
// built on first use.
std::set<std::pair<int, int>>& RowsInProgress()
{
    static std::set<std::pair<int, int>> rows;
    return rows;
}
} // namespace

struct CSaveObjectRegistry::Impl {
    // mFactory holds only the ids registered with a creator, while mRegistered holds every id, so
    // the two differ for classes made by their owners.
    Loki::Factory<CSaveObject, int> mFactory;
    std::set<int> mRegistered;
};

CSaveObjectRegistry::CSaveObjectRegistry() : mImpl(new Impl)
{
    g_pSaveReader = &mReader;
    g_pSaveWriter = &mWriter;
}

CSaveObjectRegistry::~CSaveObjectRegistry()
{
    // A file still open at exit is completed here. A failed close can only be logged, since a
    // destructor has no caller to tell.
    if (mWriter.IsOpen() && !mWriter.Close())
        Olvarn::LogWrite(Olvarn::LogLevel::Error, "%s", mWriter.LastError().c_str());
    g_pSaveReader = nullptr;
    g_pSaveWriter = nullptr;
}

CSaveObjectRegistry& CSaveObjectRegistry::Instance()
{
    return Loki::SingletonHolder<CSaveObjectRegistry>::Instance();
}

void CSaveObjectRegistry::Register(CreatorFn creator, int classId, ReaderSchemaFn readerSchema,
                                   WriterSchemaFn writerSchema)
{
    // insert answers false for a duplicate id, so mOrder holds each id once and the first creator
    // stays. The schema calls below still run every time.
    if (mImpl->mRegistered.insert(classId).second) {
        mOrder.push_back(classId);
        if (creator)
            mImpl->mFactory.Register(classId, creator);
    }
    if (readerSchema)
        readerSchema(mReader);
    if (writerSchema)
        writerSchema(mWriter);
}

CSaveObject* CSaveObjectRegistry::CreateObject(int classId)
{
    // Only an id that is registered but has no creator is refused here. An unknown id goes on to
    // the factory, which decides what happens.
    if (mImpl->mRegistered.count(classId) && !HasCreator(classId))
        throw "The saved data names a class that cannot be created from it";
    return mImpl->mFactory.CreateObject(classId);
}

bool CSaveObjectRegistry::IsRegistered(int classId) const
{
    return mImpl->mRegistered.count(classId) != 0;
}

bool CSaveObjectRegistry::HasCreator(int classId) const
{
    // A linear scan over the ids the factory holds.
    for (int id : mImpl->mFactory.RegisteredIds())
        if (id == classId)
            return true;
    return false;
}

CSaveObjectRegistrar::CSaveObjectRegistrar(CreatorFn creator, int classId, ReaderSchemaFn readerSchema,
                                           WriterSchemaFn writerSchema)
{
    CSaveObjectRegistry::Instance().Register(creator, classId, readerSchema, writerSchema);
}

CXmlDataReader& SaveReader()
{
    return CSaveObjectRegistry::Instance().Reader();
}

CXmlDataWriter& SaveWriter()
{
    return CSaveObjectRegistry::Instance().Writer();
}

CLoadGuard::CLoadGuard(int classId, int row) : mClassId(classId), mRow(row)
{
    auto& rows = RowsInProgress();
    // The depth is the number of rows loading at once: with 512 pairs in the set, the next nested
    // guard throws before inserting.
    if (rows.size() >= static_cast<size_t>(kMaxLoadDepth))
        throw "The saved data nests too deep";
    // A pair already in the set means a row is being loaded inside its own load, e.g. row 3 of
    // class 7 naming itself as a descendant.
    if (!rows.insert({classId, row}).second)
        throw "The saved data holds a cycle";
}

CLoadGuard::~CLoadGuard()
{
    // Runs during unwinding too, so a thrown load leaves no pair behind.
    RowsInProgress().erase({mClassId, mRow});
}

void LoadChildObject(const std::string& text, CSaveObject& child)
{
    int row = ParseInt(text);
    // The guard lives until Load returns, so a descendant naming this same row fails as a cycle.
    CLoadGuard guard(child.GetClassId(), row);
    child.Load(row);
}

CSaveObject* LoadPolymorphicObject(const std::string& text, bool& present)
{
    std::vector<int> numbers;
    // "7 3 " gives two numbers and loads row 3 as class 7. An empty text gives none and means no
    // child; any count other than two counts as absent.
    present = ParseIntList(text, numbers) == 2;
    if (!present)
        return nullptr;
    // The unique_ptr frees the object if the guard or Load throws; the caller gets it only after a
    // full load.
    std::unique_ptr<CSaveObject> object(CSaveObjectRegistry::Instance().CreateObject(numbers[0]));
    if (!object)
        throw "The saved data names a class that cannot be created from it";
    CLoadGuard guard(numbers[0], numbers[1]);
    object->Load(numbers[1]);
    return object.release();
}

std::string SaveObjectRowText(CSaveObject& child)
{
    return std::to_string(child.Save());
}

std::string PolymorphicChildText(CSaveObject* child)
{
    // An empty text, which LoadPolymorphicObject reads back as no child.
    if (!child)
        return std::string();
    int classId = child->GetClassId();
    int row = child->Save();
    return std::to_string(classId) + " " + std::to_string(row) + " ";
}

std::string ChildRowsText(const std::vector<CSaveObject*>& children)
{
    std::string text;
    for (CSaveObject* child : children) {
        // Children are saved in list order, so their rows are numbered in that order.
        text += std::to_string(child->Save());
        text += ' ';
    }
    // The list's closing blank: "0 1  ", and " " for no rows.
    text += ' ';
    return text;
}

bool WriteSaveFile(const std::string& path, CSaveObject& root, std::string* error)
{
    CXmlDataWriter& writer = SaveWriter();
    // When the file cannot be opened, the root is never saved and the reason comes from the
    // writer.
    if (!writer.Open(path, true, std::string())) {
        if (error)
            *error = writer.LastError();
        return false;
    }
    // The root's Save writes its row, and through the child helpers every row below it, into the
    // open writer.
    root.Save();
    bool ok = writer.Close();
    // The writer's last error is copied even when the close succeeded.
    if (error)
        *error = writer.LastError();
    return ok;
}

ESaveLoad LoadSaveBytes(std::string bytes, CSaveObject& root, std::string* error)
{
    CXmlDataReader& reader = SaveReader();
    // The raw bytes go through XmlDataCrypt in place before the reader parses them.
    XmlDataCrypt(bytes);
    std::string reason;
    try {
        reader.LoadFromMemory(bytes);
        // Strict rows hold only for this load; they are switched off again below whatever the
        // outcome.
        reader.SetStrictRows(true);
        {
            // The root is row 0 of its element, and its guard makes any descendant that names the
            // root a cycle.
            CLoadGuard guard(root.GetClassId(), 0);
            root.Load(0);
        }
    } catch (const char* text) {
        reason = text;
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "unknown failure";
    }
    // The cleanup runs on both paths, so the shared reader and the guard set start empty for the
    // next load.
    reader.SetStrictRows(false);
    reader.Clear();
    RowsInProgress().clear();
    if (error)
        *error = reason;
    return reason.empty() ? ESaveLoad::Loaded : ESaveLoad::Damaged;
}

ESaveLoad LoadSaveFile(const std::string& path, CSaveObject& root, std::string* error)
{
    const std::string native = Olvarn::Paths::ToNative(path);
    std::string bytes;
    // Never blocks and never reads past the cap: a FIFO, a device or a file larger than any save is
    // no save of the game. Only nothing at all at the path is missing; anything else there is damaged,
    // so that it is kept aside rather than written over.
    if (!Olvarn::ReadWholeFile(native, bytes, kMaxSaveFileBytes)) {
        const bool missing = !Olvarn::PathTaken(native);
        if (error)
            *error =
                missing ? "no file " + path : "cannot read " + path + " (no regular file, or larger than any save)";
        return missing ? ESaveLoad::Missing : ESaveLoad::Damaged;
    }
    // The bytes are moved into LoadSaveBytes, which changes them in place while decrypting.
    return LoadSaveBytes(std::move(bytes), root, error);
}

} // namespace save
} // namespace tilvan
