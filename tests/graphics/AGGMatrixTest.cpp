/*
 * Tests AGGMatrix through its internal matrix: rotation and scaling about a pivot, the order in
 * which chained steps apply, and an identity check that tolerates tiny translations.
 */
#include "graphics/AGGMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

using MapGenerator::AGGMatrix;

namespace {

void expectMaps(const AGGMatrix& matrix, double x, double y, double ex, double ey)
{
    // The point is mapped in place, so x and y then hold the result.
    matrix.m_matrix.transform(&x, &y);
    // Angles arrive as floats: pi is off by a few 1e-8.
    EXPECT_NEAR(x, ex, 1e-5);
    EXPECT_NEAR(y, ey, 1e-5);
}

TEST(AGGMatrix, PivotedRotationAndScaling)
{
    AGGMatrix rotation;
    rotation.rotate(static_cast<float>(M_PI / 2), 1, 1);
    // A quarter turn about (1, 1) moves (2, 1), one unit right of the pivot, to (1, 2), one unit
    // below it.
    expectMaps(rotation, 2, 1, 1, 2);

    AGGMatrix scaling;
    scaling.scale(2, 2, 1, 1);
    expectMaps(scaling, 2, 2, 3, 3);

    // Each step applies after what was built before.
    AGGMatrix chain;
    chain.translate(10, 0);
    chain.scale(2, 3);
    expectMaps(chain, 1, 1, 22, 3);
    chain.scale(0.5f, 1, 20, 0);
    // The pivoted scale acts on the earlier result: x = 20 + (22 − 20) × 0.5 = 21, while y stays
    // 3.
    expectMaps(chain, 1, 1, 21, 3);
    chain.rotate(static_cast<float>(M_PI));
    expectMaps(chain, 1, 1, -21, -3);
}

TEST(AGGMatrix, IdentityWithinTheEpsilon)
{
    AGGMatrix matrix;
    EXPECT_TRUE(matrix.isIdentity());
    matrix.translate(1e-15f, 0);
    // A 1e-15 translation still counts as identity, but 1e-3 does not.
    EXPECT_TRUE(matrix.isIdentity());
    matrix.translate(1e-3f, 0);
    EXPECT_FALSE(matrix.isIdentity());
    matrix.resetMatrix();
    EXPECT_TRUE(matrix.isIdentity());
}

} // namespace
