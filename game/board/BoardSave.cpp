// How the board's objects are written to and read from saves: one row each, children first.
#include "board/BoardSave.h"
#include "board/CPearlCreator.h"

#include <algorithm>
#include <stdexcept>

#include "board/CElementCreator.h"
#include "board/CGrid.h"
#include "board/CPipeline.h"
#include "board/CPlayerInfo.h"
#include "data/CSaveSchema.h"
#include "data/DataCodecs.h"
#include "data/SaveRanges.h"
#include "data/StartupRegistrations.h"
#include "shell/CImage.h"

namespace tilvan
{

using save::SaveReader;
using save::SaveWriter;

namespace
{

using save::CSaveSchema;

// Each schema names its row kind and the attribute order; the WriteRow and GetRow calls below pass
// values in exactly this order, so a name added or moved here must be matched in both the Save and
// the Load of its class.
const CSaveSchema kElement{"element",
                           {"id", "type", "pos", "angle", "bonus", "is_rotating", "time_left", "f_angle", "is_tremble",
                            "add_angle", "tremble_time", "tremble_time_left", "is_moving", "speed", "target_pos",
                            "image", "rotate_sign"}};
// "empty_cells" holds every cell flag as one integer list: all free flags first, then all enabled
// flags, which is the layout CGrid::Save writes and CGrid::Load reads back by index.
const CSaveSchema kGrid{"grid", {"elements", "pearls", "offset", "is_full", "empty_cells", "complete_percents"}};
const CSaveSchema kGridElement{"grid_element", {"element", "x", "y"}};
const CSaveSchema kGridPearl{"grid_pearl", {"pearl", "x", "y", "min_percent"}};
const CSaveSchema kPearl{"pearl", {"pos", "image", "enabled", "time", "dead"}};
const CSaveSchema kPearlCreator{"pearl_creator", {"pearl_levels"}};
const CSaveSchema kPipeline{"pipeline", {"elements", "bonus_elements", "is_full", "is_nearly_full", "free_space"}};
const CSaveSchema kPipelineElement{"pipeline_element",
                                   {"element", "vel", "acc", "in_water", "space_pos", "target_x", "inserted"}};
// Only the schema is here; the player's record is registered with the board's save classes, but
// its own Save and Load are elsewhere.
const CSaveSchema kPlayer{"player",
                          {"statistic",
                           "consecutively_win_count",
                           "flags",
                           "lost_level_count",
                           "pearl_creator",
                           "name",
                           "last_lost_level",
                           "lost_count",
                           "score",
                           "level",
                           "is_bonus_level",
                           "points",
                           "fire_level",
                           "free_space",
                           "elements_num",
                           "bonus_count",
                           "bonus_used",
                           "custom_data",
                           "save_fire_level",
                           "save_score",
                           "save_level",
                           "save_isbonus",
                           "save_points",
                           "save_freespace",
                           "save_elementsnum",
                           "save_bonus_count",
                           "start_level"}};
const CSaveSchema kCreator{"creator", {"level", "last_elem", "repeat_num", "time_left", "skipped_creation"}};

// The picture a piece or pearl shows, saved as its own "image" row; the row's number is what the
// owner's "image" attribute holds. Loading takes the picture from the type or resource again.
int SavePicture(const std::string& id, FPoint pos, float animationTime)
{
    // The position is cut to whole pixels, so a piece at 10.7 saves a picture at 10; Load never
    // uses this position and takes the piece's own instead.
    CImage picture(id, static_cast<int>(pos.x), static_cast<int>(pos.y));
    picture.SetTime(static_cast<int>(animationTime));
    // The picture's row is written while the owner's WriteRow arguments are being evaluated, so it
    // always exists before the owner's row that names it.
    return picture.Save();
}

// The clock of a picture saved by SavePicture; the picture itself comes from the type or resource.
float LoadPictureTime(const std::string& row)
{
    if (row.empty())
        return 0;
    // An empty id is enough because only the clock is read back from the loaded picture.
    CImage picture{std::string()};
    save::LoadChildObject(row, picture);
    return picture.GetTime();
}

// Every listed row loaded into a new object appended to the list.
template <typename T, typename List> void LoadList(const std::string& rows, List& list)
{
    // LoadChildList hands over one row number per listed child; each object is built, loaded while
    // the guard for its class and row is held, and only then moved into the list, so the list must
    // hold unique pointers of T.
    save::LoadChildList(rows, [&](int row) {
        auto object = std::make_unique<T>();
        save::CLoadGuard guard(T::kClassId, row);
        object->Load(row);
        list.push_back(std::move(object));
    });
}

} // namespace

int CElement::Save()
{
    const CElementType* type = GetType();
    // The type column is the piece's id when it has a type and -1 when it has none, which is the
    // value Load accepts for a typeless piece.
    return SaveWriter().WriteRow(kElement.mElement, mId, type ? mId : -1, mPos, mRotation, mBonus.mKind, mIsRotating,
                                 mTimeLeft, mFAngle, mIsTremble, mAddAngle, mTrembleTime, mTrembleTimeLeft, mIsMoving,
                                 mSpeed, mTargetPos,
                                 SavePicture(type ? type->mImageId : std::string(), mPos, mAnimTime), mRotateSign);
}

void CElement::Load(int row)
{
    // Type, picture, position and bonus go to locals first so they can be checked before anything
    // uses them.
    int type = -1;
    std::string image;
    FPoint pos;
    int bonus = kBonusNone;
    SaveReader().GetRow(kElement.mElement, row, mId, type, pos, mRotation, bonus, mIsRotating, mTimeLeft, mFAngle,
                        mIsTremble, mAddAngle, mTrembleTime, mTrembleTimeLeft, mIsMoving, mSpeed, mTargetPos, image,
                        mRotateSign);
    // -1 is a piece without a type (a free cursor's); any other id names one of the loaded types.
    if (type != -1 && !FindElementType(type))
        save::ThrowOutOfRange("piece type", std::to_string(type));
    save::RequirePlace(pos, "piece position");
    save::RequirePlace(mTargetPos, "piece target");
    save::RequireNumbers("piece motion", mTimeLeft, mFAngle, mAddAngle, mTrembleTime, mTrembleTimeLeft, mSpeed);
    // The picture is the type's; the type is the saved one, and the picture's clock goes on.
    mId = type;
    // The picture's clock is kept within the save's clock range.
    mAnimTime = save::ClampClock(LoadPictureTime(image));
    // Brings any saved number into the six positions: -1 becomes ((-1 % 6) + 6) % 6 = 5, and 7
    // becomes 1.
    mRotation = ((mRotation % 6) + 6) % 6;
    // A turn steps one position either way and lasts one turn's time.
    mRotateSign = mRotateSign > 0 ? 1 : (mRotateSign < 0 ? -1 : 0);
    // A turn never has more time left than one whole turn, and never less than zero.
    mTimeLeft = std::clamp(mTimeLeft, 0.0f, kTurnTime);
    // The position goes through SetPosition instead of straight into mPos, after the type is set.
    SetPosition(pos);
    // A kind the game does not know carries nothing; the creature is drawn anew.
    if (bonus < kBonusNone || bonus > kBonusRandom)
        bonus = kBonusNone;
    // CBonus turns the kind into none for type 0, draws a new kind for kBonusRandom, and picks the
    // animal again; a saved 99 arrives here as none.
    mBonus = CBonus(mId, bonus);
    // Effects are not saved: they are dropped and only the bonus effect is rebuilt, and only for a
    // concrete kind and when a bonus effect maker is set.
    mEffects.clear();
    if (mBonus.mKind != kBonusNone && mBonus.mKind != kBonusRandom && element_effects::EffectMakers().mBonus)
        AddEffect(element_effects::EffectMakers().mBonus(*this));
}

int CGridElement::Save()
{
    // The piece is written as its own child row, whose number fills the "element" column.
    return SaveWriter().WriteRow(kGridElement.mElement, save::Child(element), x, y);
}

void CGridElement::Load(int row)
{
    SaveReader().GetRow(kGridElement.mElement, row, save::Child(element), x, y);
    // The board reaches the cells around a piece from these, and a piece on it has a shape.
    save::RequireRange(x, 0, CGrid::kColumns - 1, "board column of a piece");
    save::RequireRange(y, 0, CGrid::kRows - 1, "board row of a piece");
    // Unlike a free piece, a piece on the board may not be typeless, so -1 fails here.
    if (!element.GetType())
        save::ThrowOutOfRange("piece type on the board", std::to_string(element.GetId()));
}

int CGridPearl::Save()
{
    // The pearl goes out as a child row, like a grid piece's element.
    return SaveWriter().WriteRow(kGridPearl.mElement, save::Child(mPearl), x, y, min_percent);
}

void CGridPearl::Load(int row)
{
    SaveReader().GetRow(kGridPearl.mElement, row, save::Child(mPearl), x, y, min_percent);
    save::RequireRange(x, 0, CGrid::kColumns - 1, "board column of a pearl");
    save::RequireRange(y, 0, CGrid::kRows - 1, "board row of a pearl");
    save::RequireNumbers("pearl share", min_percent);
    // The share of the board filled before the pearl shows.
    min_percent = std::clamp(min_percent, 0.0f, 1.0f);
}

int CGrid::Save()
{
    // Two flags per cell, all free flags before all enabled flags.
    std::vector<int> flags;
    flags.reserve(2 * kCells);
    for (const auto& cell : mCells)
        flags.push_back(cell.mFree);
    for (const auto& cell : mCells)
        flags.push_back(cell.mEnabled);
    std::string elements, pearls;
    // Each child row number is followed by a blank, giving a list such as "12 13 ".
    for (auto& ge : mElements)
        elements += std::to_string(ge->Save()) + " ";
    for (auto& gp : mPearls)
        pearls += std::to_string(gp->Save()) + " ";
    return SaveWriter().WriteRow(kGrid.mElement, elements, pearls, mOffset, mIsFull, IntListText(flags),
                                 mCompletePercents);
}

void CGrid::Load(int row)
{
    // The board is emptied first so the loaded lists start empty and no old cell state survives.
    Reset();
    std::string elements, pearls;
    std::vector<int> flags;
    SaveReader().GetRow(kGrid.mElement, row, elements, pearls, mOffset, mIsFull, flags, mCompletePercents);
    // Both halves of the cell flags are read by index.
    if (flags.size() != static_cast<size_t>(2 * kCells))
        throw std::runtime_error("grid: the saved board holds " + std::to_string(flags.size()) +
                                 " cell flags instead of 1600");
    save::RequirePlace(mOffset, "board offset");
    save::RequireNumbers("board completion", mCompletePercents);
    LoadList<CGridElement>(elements, mElements);
    LoadList<CGridPearl>(pearls, mPearls);
    // Runs once the offset is read and both lists are loaded.
    ApplyOffset();
    // Any nonzero flag is true: if flags[kCells + 3] is 0, cell 3 is loaded as disabled.
    for (int i = 0; i < kCells; ++i) {
        mCells[i].mFree = flags[i] != 0;
        mCells[i].mEnabled = flags[kCells + i] != 0;
    }
    mCompletePercents = std::clamp(mCompletePercents, 0.0f, 1.0f);
    // The background is built last, from the final cell flags and offset.
    mBackground.Build(mCells, mOffset);
}

int CPearl::Save()
{
    // A pearl's picture always uses the pearl image id, whatever was saved before.
    return SaveWriter().WriteRow(kPearl.mElement, mPos, SavePicture(kPearlImageId, mPos, mAnimTime), mShown, mTime,
                                 mDead);
}

void CPearl::Load(int row)
{
    std::string image;
    SaveReader().GetRow(kPearl.mElement, row, mPos, image, mShown, mTime, mDead);
    save::RequirePlace(mPos, "pearl position");
    save::RequireNumbers("pearl time", mTime);
    // A pearl's clock stays between zero and its whole life time.
    mTime = std::clamp(mTime, 0.0f, kLifeTime);
    mAnimTime = save::ClampClock(LoadPictureTime(image));
    // The notified mark is not saved and is false after every load.
    mCreationNotified = false;
}

int CPearlCreator::Save()
{
    // The set is copied into a vector only to write it; it comes out sorted and without repeats.
    return SaveWriter().WriteRow(kPearlCreator.mElement, IntListText(std::vector<int>(mLevels.begin(), mLevels.end())));
}

void CPearlCreator::Load(int row)
{
    std::vector<int> levels;
    SaveReader().GetRow(kPearlCreator.mElement, row, levels);
    save::RequireCampaignLevels(levels);
    // Repeated levels collapse here: a saved list 3 3 5 becomes the set {3, 5}.
    mLevels = std::set<int>(levels.begin(), levels.end());
}

int CPipelineElement::Save()
{
    // The piece is a child row; the motion values sit beside it in the same row.
    return SaveWriter().WriteRow(kPipelineElement.mElement, save::Child(element), vel, acc, in_water, space_pos,
                                 target_x, inserted);
}

void CPipelineElement::Load(int row)
{
    SaveReader().GetRow(kPipelineElement.mElement, row, save::Child(element), vel, acc, in_water, space_pos, target_x,
                        inserted);
    // -1 is a piece still falling, with no slot yet; the slots it takes are checked by the pipeline.
    save::RequireRange(space_pos, -1, CPipeline::kSlots - 1, "pipeline slot");
    if (!element.GetType())
        save::ThrowOutOfRange("piece type in the pipeline", std::to_string(element.GetId()));
    // A target beyond the save's coordinate limit fails the load instead of being clamped.
    save::RequireRange(target_x, -save::kMaxCoordinate, save::kMaxCoordinate, "pipeline target");
    save::RequireNumbers("pipeline motion", vel, acc);
}

int CPipeline::Save()
{
    std::string list, row;
    for (auto& pe : mElements)
        list += std::to_string(pe->Save()) + " ";
    // Floating pieces are plain values, so each is saved directly.
    for (auto& e : bonus_elements)
        row += std::to_string(e.Save()) + " ";
    // The elements are a list of child rows, which ends with one more blank.
    return SaveWriter().WriteRow(kPipeline.mElement, list + " ", row.empty() ? " " : row, is_full, is_nearly_full,
                                 free_space);
}

void CPipeline::Load(int row)
{
    // Both lists are cleared first so the loaded pieces are not added to old ones.
    Reset();
    std::string list, floating;
    SaveReader().GetRow(kPipeline.mElement, row, list, floating, is_full, is_nearly_full, free_space);
    LoadList<CPipelineElement>(list, mElements);
    save::LoadChildList(floating, [&](int r) {
        // Floating pieces are stored by value: each is loaded into a local piece and copied into
        // the row.
        CElement e;
        save::CLoadGuard guard(CElement::kClassId, r);
        e.Load(r);
        // The floating row measures and draws each of its pieces by its type.
        if (!e.GetType())
            save::ThrowOutOfRange("piece type in the floating row", std::to_string(e.GetId()));
        bonus_elements.push_back(e);
    });
    // The owner link is not saved, so every loaded pipeline piece points back to this pipeline
    // here, before the slots are taken again.
    for (auto& pe : mElements)
        pe->owner = this;
    ReoccupySlots();
    // Clamped after ReoccupySlots, to between zero and the slot count.
    free_space = std::clamp(free_space, 0, kSlots);
}

int CElementCreator::Save()
{
    return SaveWriter().WriteRow(kCreator.mElement, mLevel, mLastElem, mRepeatNum, mTimeLeft, mSkipped);
}

void CElementCreator::Load(int row)
{
    // Unlike the other loads, a bad last type is forgotten here rather than failing the load.
    SaveReader().GetRow(kCreator.mElement, row, mLevel, mLastElem, mRepeatNum, mTimeLeft, mSkipped);
    // The repeat count goes up by one per repeated piece and is compared with a small maximum.
    mRepeatNum = std::clamp(mRepeatNum, 0, 1000);
    // An unknown last piece type becomes -1, the same value as no last piece.
    if (mLastElem != -1 && !FindElementType(mLastElem))
        mLastElem = -1;
    save::RequireNumbers("creator time", mTimeLeft);
    mTimeLeft = save::ClampClock(mTimeLeft);
}

// Registers all ten board schemas at once; AddBoardRegistrations registers the same ten, split
// over three startup steps.
void RegisterBoardSaveClasses()
{
    save::RegisterSchema<kElement>(CElement::kClassId);
    save::RegisterSchema<kCreator>(CElementCreator::kClassId);
    save::RegisterSchema<kGrid>(CGrid::kClassId);
    save::RegisterSchema<kGridElement>(CGridElement::kClassId);
    save::RegisterSchema<kGridPearl>(CGridPearl::kClassId);
    save::RegisterSchema<kPearlCreator>(CPearlCreator::kClassId);
    save::RegisterSchema<kPearl>(CPearl::kClassId);
    save::RegisterSchema<kPipeline>(CPipeline::kClassId);
    save::RegisterSchema<kPipelineElement>(CPipelineElement::kClassId);
    save::RegisterSchema<kPlayer>(CPlayerInfo::kClassId);
}

void AddBoardRegistrations(CStartupRegistrations& r)
{
    // Pieces and the creator come first, at the step for element save classes.
    r.Add(EStartupStep::ElementSaveClasses, [] {
        save::RegisterSchema<kElement>(CElement::kClassId);
        save::RegisterSchema<kCreator>(CElementCreator::kClassId);
    });
    // The grid, its children and the player's record are registered together.
    r.Add(EStartupStep::GameAndGridSaveClasses, [] {
        save::RegisterSchema<kGrid>(CGrid::kClassId);
        save::RegisterSchema<kGridElement>(CGridElement::kClassId);
        save::RegisterSchema<kGridPearl>(CGridPearl::kClassId);
        save::RegisterSchema<kPlayer>(CPlayerInfo::kClassId);
    });
    r.Add(EStartupStep::PlaySaveClasses, [] {
        save::RegisterSchema<kPearlCreator>(CPearlCreator::kClassId);
        save::RegisterSchema<kPearl>(CPearl::kClassId);
        save::RegisterSchema<kPipeline>(CPipeline::kClassId);
        save::RegisterSchema<kPipelineElement>(CPipelineElement::kClassId);
    });
}

} // namespace tilvan
