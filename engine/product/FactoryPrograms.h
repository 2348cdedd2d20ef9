#pragma once

#include <string>

namespace kelm::audio
{

/** The product's four built-in programs, in the order of OmbrelBasicProcessor::ReverbProgram:
    0 "Plate", 1 "Room", 2 "Hall", 3 "Lush hall". Each is a preset document of the full reverb
    engine (UTF-8, as the settings manager writes them), kept as its base-64 text (standard
    alphabet), which is what OmbrelBasicProcessor::loadProgram takes.

    The texts are module-wide: built by initialiseFactoryPrograms at module load (the first
    step of the start-up order) and freed by releaseFactoryPrograms at unload. A text asked for
    before initialisation, or after release, is built on demand, so that engine tests need no
    module set-up. Any thread; the functions lock a mutex of their own and allocate. */
constexpr int factoryProgramCount = 4;

/** Builds the four texts (in the order Room, Plate, Hall, Lush hall); nothing when built. */
void initialiseFactoryPrograms();

/** Frees the four texts. */
void releaseFactoryPrograms();

/** The base-64 text of a program (0 to 3); an empty text for any other number. */
std::string getFactoryProgram (int program);

/** The preset document of a program itself (UTF-8 bytes as built into the program); an empty
    text for any other number. */
std::string getFactoryProgramDocument (int program);

} // namespace kelm::audio
