// The part of the card's acceptance test that needs the graphics library: a device's names for the
// card and the five scenes. It runs in this process or in a helper run of the program, so that the
// library, its driver and their memory stay out of a game that keeps drawing in software.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Olvarn
{

struct D3DCardIdentity {
    std::string mVendor;
    std::string mRenderer;
    std::string mVersion;
    // Bytes; 0 when the device does not tell.
    uint64_t mVideoMemory = 0;
};

class D3DCardProbe
{
public:
    virtual ~D3DCardProbe() = default;
    // A device on the card; false with the reason when none could be made.
    virtual bool Open(D3DCardIdentity& card, std::string& error) = 0;
    // The scenes on the opened device: `failure` says why the card cannot draw, `warning` what it
    // draws not quite right; both stay empty when it passes.
    virtual void RenderScenes(bool textures16, std::string& failure, std::string& warning) = 0;

    static std::unique_ptr<D3DCardProbe> MakeLocal();
    // `command` starts a program that answers as RunHelperIfAsked does.
    static std::unique_ptr<D3DCardProbe> MakeHelper(std::vector<std::string> command);

    // Called first in main: a run started as the helper answers on its standard input and output and
    // ends there; any other run notes that the program can serve as its own helper.
    static void RunHelperIfAsked(int argc, char** argv);
    // How to start the helper; empty when the program never offered to serve as one.
    static const std::vector<std::string>& HelperCommand();
};

} // namespace Olvarn
