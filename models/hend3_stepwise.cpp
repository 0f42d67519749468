// Stepwise selection of Hend3_ST: forward and backward steps over candidate
// factors on top of the pushed base factors.
#include <algorithm>
#include <cstddef>

#include "models/hend3_st.h"

// Selects factors by p-value, adding one index at a time and pruning after each addition. Stepwise
// alternates one StepForward with StepBackward calls repeated until one fails; both move an index
// between remaining and selected, so each candidate stays in exactly one of the two lists. Each
// step pushes chosen factors onto the model, fits it, tests against that fit and pops as many as
// it pushed, so the next step starts from the base factors again.
bool Hend3_ST::StepForward(const std::vector<Mat>& candidates, std::vector<int>& remaining, std::vector<int>& selected,
                           double p_in) {
    if (remaining.empty()) return false;
    for (int s : selected) PushBackX(candidates[static_cast<std::size_t>(s)]);
    FitBase();
    std::size_t best = 0;
    double best_p = 0.0;
    for (std::size_t i = 0; i < remaining.size(); ++i) {
        double F = 0.0;
        const double p = FTest(candidates[static_cast<std::size_t>(remaining[i])], F);
        if (i == 0 || p < best_p) {
            best = i;
            best_p = p;
        }
    }
    PopBackX(static_cast<int>(selected.size()));
    // The negated test also stops on a NaN p, and a p equal to p_in does not enter.
    if (!(best_p < p_in)) return false;
    selected.push_back(remaining[best]);
    remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(best));
    return true;
}

bool Hend3_ST::StepBackward(const std::vector<Mat>& candidates, std::vector<int>& remaining, std::vector<int>& selected,
                            double p_out) {
    if (selected.empty()) return false;
    std::size_t worst = 0;
    double worst_p = 0.0;
    for (std::size_t i = 0; i < selected.size(); ++i) {
        // Each factor is tested as if it entered last: with selected {4, 7, 2} and i = 1, factors
        // 4 and 2 are pushed and fitted, 7 is tested, and two are popped.
        for (std::size_t j = 0; j < selected.size(); ++j)
            if (j != i) PushBackX(candidates[static_cast<std::size_t>(selected[j])]);
        FitBase();
        double F = 0.0;
        const double p = FTest(candidates[static_cast<std::size_t>(selected[i])], F);
        PopBackX(static_cast<int>(selected.size()) - 1);
        if (i == 0 || p > worst_p) {
            worst = i;
            worst_p = p;
        }
    }
    if (!(worst_p >= p_out)) return false;
    remaining.push_back(selected[worst]);
    selected.erase(selected.begin() + static_cast<std::ptrdiff_t>(worst));
    return true;
}

std::vector<int> Hend3_ST::Stepwise(const std::vector<Mat>& candidates, double p_in, double p_out) {
    std::vector<int> remaining;
    for (std::size_t i = 0; i < candidates.size(); ++i) remaining.push_back(static_cast<int>(i));
    std::vector<int> selected;
    std::vector<std::vector<int>> history;
    for (;;) {
        if (!StepForward(candidates, remaining, selected, p_in)) break;
        // A selection seen before would make the search cycle.
        if (std::find(history.begin(), history.end(), selected) != history.end()) break;
        // Recorded before pruning and compared element by element, so {0, 2} and {2, 0} count as
        // different selections.
        history.push_back(selected);
        while (StepBackward(candidates, remaining, selected, p_out)) {
        }
        if (remaining.empty()) break;
    }
    return selected;
}
