// The application's volumes and mutes, applied to the sound manager and the music player it owns.
#include "app/SoundControl.h"

#include "sound/DSoundManager.h"
#include "sound/MusicInterface.h"

namespace Olvarn
{

SoundControl::~SoundControl()
{
    DestroyPlayers();
}

void SoundControl::SetMusicVolume(double volume)
{
    // The chosen volume is kept even while muted, so the last unmute can hand it back unchanged.
    mMusicVolume = volume;
    if (mMusicInterface)
        mMusicInterface->SetVolume(mMuteCount > 0 ? 0.0 : volume);
}

void SoundControl::SetSfxVolume(double volume)
{
    mSfxVolume = volume;
    if (mSoundManager)
        mSoundManager->SetMasterVolume(mMuteCount > 0 ? 0.0 : volume);
}

void SoundControl::Mute(bool automatic)
{
    ++mMuteCount;
    if (automatic)
        ++mAutoMuteCount;
    // Both volumes are applied again, so the mute takes effect at once on whichever players exist.
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

void SoundControl::Unmute(bool automatic)
{
    // The guard keeps both counts from going negative. Mute(true) then Mute(false) gives counts 2
    // and 1, so MutedByPlayer holds until the player's own unmute.
    if (mMuteCount > 0) {
        --mMuteCount;
        if (automatic)
            --mAutoMuteCount;
    }
    SetMusicVolume(mMusicVolume);
    SetSfxVolume(mSfxVolume);
}

void SoundControl::ToggleSilence()
{
    // Each volume is toggled on its own. With music at 0.85 and effects at 0 with 0.5 saved, music
    // is saved and silenced while effects return to 0.5.
    if (mMusicVolume != 0) {
        mSavedMusicVolume = mMusicVolume;
        SetMusicVolume(0);
    } else {
        SetMusicVolume(mSavedMusicVolume);
    }
    if (mSfxVolume != 0) {
        mSavedSfxVolume = mSfxVolume;
        SetSfxVolume(0);
    } else {
        SetSfxVolume(mSavedSfxVolume);
    }
}

void SoundControl::RestoreSavedVolumes()
{
    SetMusicVolume(mSavedMusicVolume);
    SetSfxVolume(mSavedSfxVolume);
}

void SoundControl::SetManager(DSoundManager* manager)
{
    // Handing in the same pointer again would otherwise delete it; any other pointer deletes the
    // old player.
    if (manager != mSoundManager.get())
        mSoundManager.reset(manager);
}

void SoundControl::SetMusic(MusicInterface* music)
{
    if (music != mMusicInterface.get())
        mMusicInterface.reset(music);
}

void SoundControl::DestroyPlayers()
{
    mMusicInterface.reset();
    mSoundManager.reset();
}

} // namespace Olvarn
