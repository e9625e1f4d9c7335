// What the display asks of the application it shows: the hooks around a start of the device, the
// mode changes the game takes part in, the boxes of a failed start, and the few facts of the rest of
// the application (focus, demo, URL, pacing) that decide how a start goes.
#pragma once

#include <string>

namespace Olvarn
{

class CriticalSection;
class DDImage;
class GraphicsHost;
class Window;
struct DisplayOptions;

class DisplayHost
{
public:
    virtual ~DisplayHost() = default;

    // What the device reaches the application's images and settings through.
    virtual GraphicsHost& DeviceHost() = 0;
    // The lock of the image set: no picture is made while the device changes under it.
    virtual CriticalSection& ImageSetLock() = 0;
    // Before a start of the device: the game's hook, then the images let go of what the old device
    // made (everything, or only what was derived from it when the device stays).
    virtual void BeforeDisplayStart(bool derivedDataOnly) = 0;
    // After the device started: the stored choice of the mode and the refresh rate are taken in.
    virtual void DeviceStarted() = 0;
    // After a successful start: the images are made again and the widgets draw on the new screen;
    // a restart of a lost display counts as a presented frame.
    virtual void DisplayRestored(DDImage* screen, bool afterLoss) = 0;
    // The old screen image goes with the window or the lost device.
    virtual void DropScreenImage() = 0;
    // A window made anew after a start of the window timer; a minimised window that is shown again.
    virtual void StartWindowTimer() = 0;
    virtual void LeaveMinimized() = 0;
    // The sound follows the main window.
    virtual void MoveSound(Window* window, bool windowed) = 0;

    // The mode changes through the application, whose game may take part.
    virtual void ChangeWindowedMode(bool windowed) = 0;
    virtual void RemakeMainWindow() = 0;
    virtual void ReapplyScreenMode() = 0;

    // A box that ends the process; a yes/no question whose title follows the product's prompts.
    [[noreturn]] virtual void FailFatally(const std::string& text) = 0;
    virtual int AskYesNo(const std::string& text, const std::string& title) = 0;

    // Facts of the rest of the application.
    virtual std::string WindowTitle() const = 0;
    // The picture file of the main window's icon; "" for none.
    virtual std::string WindowIconFile() const = 0;
    virtual bool PlaysDemo() const = 0;
    virtual bool OpensUrl() const = 0;
    virtual bool IsScreenSaver() const = 0;
    virtual bool Minimized() const = 0;
    virtual bool HasFocus() const = 0;
    virtual int TickCount() const = 0;
    // The loop's choices of waiting for the screen's refresh, handed to the device.
    virtual void AddPacing(DisplayOptions& options) const = 0;
};

} // namespace Olvarn
