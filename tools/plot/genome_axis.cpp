/*
 * Builds running sums of chromosome lengths and marker counts once, then answers position queries
 * from them.
 */
#include "tools/plot/genome_axis.h"

#include "input/data.h"

genome_axis::genome_axis(const data& map) {
    const int n = map.get_chr_num();
    for (int c = 0; c < n; ++c) {
        names_.push_back(c < static_cast<int>(map.chr_names.size()) ? map.chr_names[c] : std::to_string(c + 1));
        std::vector<double> m;
        for (int k = 0; k < map.get_marker_num(c); ++k) m.push_back(map.get_pos(c, k));
        // Chromosomes with 5 and 4 markers start at the global numbers 1 and 6.
        first_g_.push_back(total_markers_ + 1);
        total_markers_ += map.get_marker_num(c);
        offset_.push_back(total_);
        length_.push_back(m.empty() ? 0.0 : m.back());
        total_ += length_.back();
        markers_.push_back(m);
        shown_.push_back(true);
    }
}

genome_axis genome_axis::only(const std::vector<bool>& keep) const {
    // Only the places change; names, markers and global numbers stay, so an interval g means the
    // same on both axes.
    genome_axis a = *this;
    a.total_ = 0;
    for (int c = 0; c < chr_num(); ++c) {
        a.shown_[c] = c < static_cast<int>(keep.size()) && keep[c];
        a.offset_[c] = a.total_;
        if (a.shown_[c]) a.total_ += length_[c];
    }
    return a;
}

bool genome_axis::has_interval(int g) const {
    if (g < 1 || g > total_markers_) return false;
    const int c = chr_of(g);
    // The last marker has no interval to its right: with first number 6 and 4 markers, 9 gives 4 <
    // 4 and is refused.
    return g - first_g_[c] + 1 < static_cast<int>(markers_[c].size());
}

bool genome_axis::has_locus(int chr1, int k1) const {
    return chr1 >= 1 && chr1 <= chr_num() && k1 >= 1 && k1 < static_cast<int>(markers_[chr1 - 1].size());
}

int genome_axis::chr_of(int g) const {
    // Takes the last chromosome starting at or before g, which passes over one without markers, as
    // it shares its first number with the next.
    int c = 0;
    while (c + 1 < chr_num() && first_g_[c + 1] <= g) ++c;
    return c;
}

int genome_axis::interval_on_chr(int g) const { return g - first_g_[chr_of(g)]; }

double genome_axis::interval_length(int g) const {
    const int c = chr_of(g), k = interval_on_chr(g);
    return markers_[c][k + 1] - markers_[c][k];
}

double genome_axis::at_interval(int g, double x) const {
    const int c = chr_of(g);
    return offset_[c] + markers_[c][interval_on_chr(g)] + x;
}
