// A program that serves only as the card test's helper, as the game does when started so.
#include "graphics/D3DCardProbe.h"

int main(int argc, char** argv)
{
    Olvarn::D3DCardProbe::RunHelperIfAsked(argc, argv);
    return 2;
}
