// Parsing and evaluating the ground line; the location's creature settings.
#include "world/creatures/CWalkPath.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "data/CLevelInfo.h"

namespace tilvan
{

// Only digits build a number, so a minus sign or a decimal point acts as a separator: "-5.5" gives
// 5 and then 5.
std::vector<FPoint> CWalkPath::Parse(const std::string& text)
{
    std::vector<FPoint> points;
    std::string run;
    bool xWaiting = false;
    float x = 0;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            run += c;
            continue;
        }
        // A number is closed only by the character after it, which is why a number that ends the
        // text is lost: "10,20 30,40" yields one point, while "10,20 30,40;" yields two.
        if (run.empty())
            continue;
        const float value = float(std::atoi(run.c_str()));
        if (!xWaiting) {
            x = value;
            xWaiting = true;
        } else {
            points.emplace_back(x, value);
            xWaiting = false;
        }
        run.clear();
    }
    // The sort is stable, so points sharing an x stay in text order, and Evaluate, which walks
    // past every point whose x is not above the query, lands on the last of them.
    std::stable_sort(points.begin(), points.end(), [](const FPoint& a, const FPoint& b) { return a.x < b.x; });
    return points;
}

int CWalkPath::Evaluate(int x) const
{
    if (mPoints.empty())
        return 0;
    const float fx = float(x);
    size_t i = 0;
    // This stops at the first point right of x. With (0,10),(10,30): x=5 stops at index 1 and
    // interpolates to 10+20*5/10=20. x=-3 stops at 0 and gives 10. x=15 runs off the end, is
    // pulled back to the last point and gives 30.
    while (i < mPoints.size() && !(mPoints[i].x > fx))
        ++i;
    if (i == mPoints.size())
        i = mPoints.size() - 1;
    const FPoint& p = mPoints[i];
    if (fx == p.x || i == 0 || fx > p.x)
        return int(p.y);
    const FPoint& q = mPoints[i - 1];
    // Here q.x <= fx < p.x, so the divisor is never zero.
    return int(q.y + (p.y - q.y) * (fx - q.x) / (p.x - q.x));
}

CAnimalLocation& AnimalLocation()
{
    // One settings object serves the whole program; it is made on first use.
    static CAnimalLocation location;
    return location;
}

void SetAnimalLocation(const CLevelInfo* level)
{
    if (!level || !level->location)
        return;
    CAnimalLocation& settings = AnimalLocation();
    settings.min_fish_y = level->location->min_fish_y;
    settings.max_fish_y = level->location->max_fish_y;
    // Each path that parses to points replaces the one before, so the last one wins. When none
    // parses, the earlier path stays, though the fish band is still replaced.
    for (const std::string& text : level->location->mPaths) {
        std::vector<FPoint> points = CWalkPath::Parse(text);
        if (!points.empty())
            settings.path.SetPoints(std::move(points));
    }
}

} // namespace tilvan
