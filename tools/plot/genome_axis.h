// The genome as one axis: the chromosomes of a map laid end to end, in map
// order, each from 0 cM to the position of its last marker. Turns the loci of
// a result file (an interval and a position in it, or a chromosome and a
// position on it) into genome positions in cM.
//
// Indexing as in the result file: intervals g are global numbers of their
// left marker, from 1; chromosomes c and intervals on a chromosome count from
// 0 in the operations below, unless a name says otherwise.
#pragma once

#include <string>
#include <vector>

class data;

class genome_axis {
public:
    // An axis without chromosomes.
    genome_axis() = default;
    // Takes the map of `map` (chromosome names, marker counts, distances),
    // as read_map leaves it. Every chromosome is shown.
    explicit genome_axis(const data& map);

    // The same map with only the chromosomes c for which keep[c] is set laid
    // end to end (in map order); the others keep their numbers but have no
    // place on the axis. `keep` has one entry per chromosome.
    genome_axis only(const std::vector<bool>& keep) const;
    // Whether chromosome c has a place on the axis.
    bool shown(int c) const { return shown_[c]; }
    // Whether both axes show the same chromosomes of the same map.
    bool same_as(const genome_axis& other) const { return shown_ == other.shown_ && length_ == other.length_; }

    int chr_num() const { return static_cast<int>(names_.size()); }
    const std::string& chr_name(int c) const { return names_[c]; }
    // Length of chromosome c: the position of its last marker (cM).
    double chr_length(int c) const { return length_[c]; }
    // Genome position of the start of chromosome c (cM); for chromosomes that
    // are not shown, the position where they would start.
    double chr_offset(int c) const { return offset_[c]; }
    // Length of the axis: the shown chromosomes end to end (cM).
    double total_length() const { return total_; }
    // Positions of the markers of chromosome c, cM from its start.
    const std::vector<double>& marker_positions(int c) const { return markers_[c]; }
    int total_markers() const { return total_markers_; }

    // Whether g is a marker interval of the map: 1 <= g <= total markers and
    // g is not the last marker of its chromosome.
    bool has_interval(int g) const;
    // Whether chromosome chr1 (from 1) exists and has interval k1 (from 1).
    bool has_locus(int chr1, int k1) const;
    // Chromosome (from 0) and interval on it (from 0) of a valid interval g.
    int chr_of(int g) const;
    int interval_on_chr(int g) const;
    // Length of the valid interval g (cM).
    double interval_length(int g) const;
    // Genome position of x cM right of the left marker of the valid interval g.
    double at_interval(int g, double x) const;
    // Genome position of `pos` cM from the start of chromosome c (from 0).
    double at_chr(int c, double pos) const { return offset_[c] + pos; }

private:
    std::vector<std::string> names_;
    std::vector<std::vector<double>> markers_;  // per chromosome
    std::vector<double> length_, offset_;
    std::vector<bool> shown_;
    std::vector<int> first_g_;  // global number of each chromosome's first marker
    double total_ = 0;
    int total_markers_ = 0;
};
