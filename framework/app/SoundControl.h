// The application's sound: the music and effect volumes, muting (the player's and the automatic one
// of a lost focus, counted apart), and the sound manager and music player the application owns.
#pragma once

#include <memory>

namespace Olvarn
{

class DSoundManager;
class MusicInterface;

class SoundControl
{
public:
    SoundControl() = default;
    ~SoundControl();
    SoundControl(const SoundControl&) = delete;
    SoundControl& operator=(const SoundControl&) = delete;

    // Start-up switches: no sound device at all, the FMOD player instead of BASS.
    bool NoSound() const { return mNoSound; }
    void SetNoSound(bool off) { mNoSound = off; }
    bool UseFMOD() const { return mUseFMOD; }
    void SetUseFMOD(bool on) { mUseFMOD = on; }
    // Whether losing the focus (or being minimised) mutes until it comes back.
    bool MuteOnLostFocus() const { return mMuteOnLostFocus; }
    void SetMuteOnLostFocus(bool on) { mMuteOnLostFocus = on; }

    double MusicVolume() const { return mMusicVolume; }
    double SfxVolume() const { return mSfxVolume; }
    // Keep the volume and hand it to the player, silenced while muted.
    void SetMusicVolume(double volume);
    void SetSfxVolume(double volume);
    // The stored choices, taken before anything plays: kept, not handed on.
    void SetStoredMusicVolume(double volume) { mMusicVolume = volume; }
    void SetStoredSfxVolume(double volume) { mSfxVolume = volume; }
    void SetStoredMuted(bool muted) { mMuteCount = muted ? 1 : 0; }

    // Mutes nest: each needs its unmute. An unmute with none left still applies the volumes again.
    void Mute(bool automatic);
    void Unmute(bool automatic);
    bool IsMuted() const { return mMuteCount > 0; }
    int MuteCount() const { return mMuteCount; }
    int AutoMuteCount() const { return mAutoMuteCount; }
    // Muted by the player, not only because the focus went: what the settings keep.
    bool MutedByPlayer() const { return mMuteCount - mAutoMuteCount > 0; }

    // The playback key: each volume by itself, a sounding one is saved and silenced, a silent one
    // given back.
    void ToggleSilence();
    // The volumes the playback key saved, given back (a replay's end).
    void RestoreSavedVolumes();

    // The players, owned from the moment they are handed in.
    DSoundManager* Manager() const { return mSoundManager.get(); }
    MusicInterface* Music() const { return mMusicInterface.get(); }
    void SetManager(DSoundManager* manager);
    void SetMusic(MusicInterface* music);
    // The music player goes first: it may still use the sound device.
    void DestroyPlayers();

private:
    double mMusicVolume = 0.85;
    double mSfxVolume = 0.85;
    double mSavedMusicVolume = 0;
    double mSavedSfxVolume = 0;
    bool mNoSound = false;
    bool mUseFMOD = false;
    int mMuteCount = 0;
    int mAutoMuteCount = 0;
    bool mMuteOnLostFocus = true;
    std::unique_ptr<DSoundManager> mSoundManager;
    std::unique_ptr<MusicInterface> mMusicInterface;
};

} // namespace Olvarn
