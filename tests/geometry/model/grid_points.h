/*
 * Builds reproducible point sets for comparing plane fits: a seed, a spacing kind and a height
 * kind fully decide the coordinates, the heights and which points are left out. MakeGrid gets its
 * column and row coordinates from Positions, then walks the grid row by row and appends the points
 * it keeps. One random engine is passed through all of these steps, so adding, removing or
 * reordering a draw changes what an existing seed produces.
 */
#pragma once
// Grids of measured points for the fit tests and the benchmark: coordinates from 32-bit spacings
// summed as the result model sums them, heights as 32-bit readings.
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "geometry/model/msr_point.h"

namespace GeometryTesting {

enum class Spacing { Uniform, Irregular, Large, Tiny };
enum class Heights { Uniform, Integers, Halves, Tenths, AllEqual, Planar, Mirrored, Offset, NearPlanar };

// Turns count - 1 steps into count running sums starting at 0; a count of 0 gives an empty list.
// Uniform draws nothing from rng, so the spacing kind also shifts the random numbers used later
// for heights.
inline std::vector<float> Positions(int count, Spacing spacing, std::mt19937& rng) {
    std::vector<float> deltas(count > 0 ? count - 1 : 0);
    std::uniform_real_distribution<float> irregular(1.0f, 500.0f), large(1000.0f, 5000.0f), tiny(1e-7f, 2e-5f);
    for (size_t i = 0; i < deltas.size(); ++i) {
        switch (spacing) {
            case Spacing::Uniform: deltas[i] = 100.0f; break;
            case Spacing::Irregular: deltas[i] = irregular(rng); break;
            case Spacing::Large: deltas[i] = large(rng); break;
            // Some steps far below the solver's pivot limit, the rest ordinary.
            case Spacing::Tiny: deltas[i] = (i % 2 == 0) ? tiny(rng) : irregular(rng); break;
        }
    }
    // The sum stays in 32 bits, so rounding is part of the data. Near 300 neighbouring floats are
    // about 3e-5 apart, so a tiny step of 1e-5 vanishes there and two columns get the same
    // coordinate.
    std::vector<float> positions(count, 0.0f);
    for (int i = 1; i < count; ++i) positions[i] = positions[i - 1] + deltas[i - 1];
    return positions;
}

// columns x rows grid; measuredShare < 1 leaves points out at random.
inline Libraries::ArvixOpticAlgorithms::Geometry::MsrPoints MakeGrid(int columns, int rows, Spacing spacing,
                                                                    Heights heights, unsigned seed,
                                                                    double measuredShare = 1.0) {
    std::mt19937 rng(seed);
    const std::vector<float> xs = Positions(columns, spacing, rng);
    const std::vector<float> ys = Positions(rows, spacing, rng);
    std::uniform_real_distribution<float> uniform(-3.0f, 3.0f), small(-0.01f, 0.01f), noise(-1e-6f, 1e-6f);
    std::uniform_int_distribution<int> level(-3, 3);
    std::bernoulli_distribution keep(measuredShare);
    std::vector<float> mirrorRow(columns);
    Libraries::ArvixOpticAlgorithms::Geometry::MsrPoints points;
    for (int r = 0; r < rows; ++r) {
        // The left half is drawn and the right half copied from it: with 5 columns, 3 reads 1, 4
        // reads 0 and 2 stands alone. The draws happen for every height kind, not just Mirrored.
        for (int c = 0; c < columns; ++c) mirrorRow[c] = c < (columns + 1) / 2 ? uniform(rng) : mirrorRow[columns - 1 - c];
        for (int c = 0; c < columns; ++c) {
            float v = 0.0f;
            switch (heights) {
                case Heights::Uniform: v = uniform(rng); break;
                case Heights::Integers: v = static_cast<float>(level(rng)); break;
                // The remainder keeps the sign of the level, so the heights are -0.5, 0 and 0.5:
                // level -3 gives -1 and then -0.5.
                case Heights::Halves: v = 0.5f * static_cast<float>(level(rng) % 2); break;
                case Heights::Tenths: v = 0.1f * static_cast<float>(level(rng)); break;
                case Heights::AllEqual: v = 0.3f; break;
                case Heights::Planar: v = 0.0013f * xs[c] - 0.0021f * ys[r] + 0.7f; break;
                case Heights::Mirrored: v = mirrorRow[c]; break;
                case Heights::Offset: v = 100.0f + small(rng); break;
                case Heights::NearPlanar: v = 0.0013f * xs[c] - 0.0021f * ys[r] + 0.7f + noise(rng); break;
            }
            // Decided after the height is drawn, so a point left out still uses up its random
            // numbers.
            if (!keep(rng)) continue;
            Libraries::ArvixOpticAlgorithms::Geometry::MsrPoint p;
            // The index is the place in the full grid, not in the returned list, so it has gaps
            // once points are left out: row 1, column 2 of 5 columns is 7.
            p.Index = r * columns + c;
            p.Xpos = xs[c];
            p.Ypos = ys[r];
            p.Value = v;
            points.push_back(p);
        }
    }
    return points;
}

}  // namespace GeometryTesting
