/*
 * Bends each grid vertex round a cone and then turns the result about the y axis. The apex height,
 * cone angle and turn are worked out once per update from time alone, and every vertex starts from
 * its original position, so no frame builds on the one before.
 */
#include "tessera/actions/TSActionPageTurn3D.h"

#include <algorithm>
#include <cmath>

#include "tessera/scene2d/TSGrid.h"
#include "tessera/scene2d/TSNodeGrid.h"

namespace tessera {

namespace {
constexpr float kPageTurnHalfPi = 1.5707964f;
} // namespace

PageTurn3D* PageTurn3D::create(float duration, const Size& gridSize) {
    auto* ret = new PageTurn3D();
    if (!ret->initWithDuration(duration, gridSize)) {
        delete ret;
        return nullptr;
    }
    return autoreleased(ret);
}

GridBase* PageTurn3D::getGrid() {
    if (_gridNodeTarget == nullptr) return nullptr;
    Grid3D* grid = Grid3D::create(_gridSize, _gridNodeTarget->getGridRect());
    // The rolled page overlaps itself, so depth has to decide which part shows.
    if (grid != nullptr) grid->setNeedDepthTestForBlit(true);
    return grid;
}

PageTurn3D* PageTurn3D::clone() const { return PageTurn3D::create(_duration, _gridSize); }

void PageTurn3D::update(float time) {
    // Zero for the first quarter, which holds the apex at -100; at time 1 tt is 0.75 and ay is
    // -381.25.
    const float tt = std::max(0.0f, time - 0.25f);
    // The cone's apex sinks as the page turns.
    const float ay = tt * tt * (-500.0f) + (-100.0f);

    const float deltaTheta = std::sqrt(time);
    // Falls from π/2 at time 0 to π/4 at time 0.25, then climbs back to π/2, so sinTheta stays
    // above 0.7 and can divide alpha below.
    const float theta = (deltaTheta > 0.5f ? deltaTheta : 1.0f - deltaTheta) * kPageTurnHalfPi;
    const float sinTheta = std::sin(theta);
    const float cosTheta = std::cos(theta);

    // The whole page turns about the y axis, from 2π at t = 0 to π at t = 1.
    const float rho = float((2.0 - double(time)) * M_PI);
    const float sinRho = std::sin(rho);
    const float cosRho = std::cos(rho);

    for (int i = 0; i <= _gridSize.width; ++i) {
        for (int j = 0; j <= _gridSize.height; ++j) {
            const Vec2 pos = Vec2(float(i), float(j));
            Vec3 p = getOriginalVertex(pos);
            // About the grid rectangle's left edge.
            p.x -= getGridRect().origin.x;

            // Distance from the apex. For p = (300, 300) at time 0.25 it is 500, which gives r =
            // 353.6, alpha = 0.644 and beta = 0.910.
            const float bigR = std::sqrt(p.x * p.x + (p.y - ay) * (p.y - ay));
            const float r = bigR * sinTheta;
            const float alpha = std::asin(p.x / bigR);
            const float beta = alpha / sinTheta;
            const float cosBeta = std::cos(beta);

            // Past π the page has wrapped round the cone.
            const float xOnCone = double(beta) <= M_PI ? r * std::sin(beta) : 0.0f;
            p.y = ay + bigR - sinTheta * (r * (1 - cosBeta));
            const float zOnCone = cosTheta * (r * (1 - cosBeta));

            p.x = zOnCone * sinRho + xOnCone * cosRho;
            p.z = std::max((cosRho * zOnCone - sinRho * p.x) / 7, 0.5f);

            p.x += getGridRect().origin.x;
            setVertex(pos, p);
        }
    }
}

} // namespace tessera
