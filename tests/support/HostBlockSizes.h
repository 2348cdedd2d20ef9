#pragma once

#include <algorithm>
#include <random>
#include <vector>

namespace kelm::test
{

/** Block sizes as hosts send them when they split their blocks at automation points and loop
    boundaries: from 1 to the prepared maximum, powers of two and odd sizes, runs of one size and
    sudden changes. The same seed gives the same sizes on every run.

    Header-only on the standard library alone, so that the end-to-end tests, which link neither
    the test support library nor the framework, draw the same sizes. Any thread, one at a time. */
class HostBlockSizes
{
public:
    HostBlockSizes (int maximumBlockSize, unsigned seed) : maximum (std::max (maximumBlockSize, 1)), generator (seed) {}

    /** The next block's size. */
    int next()
    {
        if (runLeft == 0)
        {
            current = drawSize();
            // Mostly a new size every block; now and then a run of one size.
            runLeft = draw (0, 3) == 0 ? draw (2, 12) : 1;
        }
        --runLeft;
        return current;
    }

    /** Sizes that add up to exactly totalSamples (the last one cut short). */
    std::vector<int> covering (int totalSamples)
    {
        std::vector<int> sizes;
        for (int done = 0; done < totalSamples;)
        {
            sizes.push_back (std::min (next(), totalSamples - done));
            done += sizes.back();
        }
        return sizes;
    }

private:
    int draw (int low, int high) { return std::uniform_int_distribution<int> (low, high) (generator); }

    int drawSize()
    {
        switch (draw (0, 4))
        {
            case 0: // a power of two
            {
                int largest = 0;
                while ((2 << largest) <= maximum)
                    ++largest;
                return 1 << draw (0, largest);
            }
            case 1: // a short piece between two automation points
                return draw (1, std::min (maximum, 64));
            case 2: // nearly the whole buffer
                return std::max (1, maximum - draw (0, std::min (maximum - 1, 64)));
            default: // anything
                return draw (1, maximum);
        }
    }

    int maximum;
    std::minstd_rand generator;
    int current = 1;
    int runLeft = 0;
};

} // namespace kelm::test
