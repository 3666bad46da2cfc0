#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "cc/input/limits.hpp"
#include "cc/input/program_input.hpp"
#include "format/energy_grid.hpp"
#include "format/shortest.hpp"
#include "nuclear_radii.hpp"

namespace hifus::cc {
namespace {

// One token of a line, with the 1-based column of its first character for the error messages.
struct Token {
    std::string text;
    int column = 0;
};

// The numbers of one line, split at commas and blanks; '!' or '#' starts a
// comment. A Fortran-style exponent letter D is read as E.
std::vector<Token> tokens(const std::string& line) {
    std::vector<Token> out;
    std::string current;
    int start = 0;
    // The loop runs one past the end with a blank in place of a character, so that a token ending
    // the line is still pushed.
    for (std::size_t i = 0; i <= line.size(); ++i) {
        const char c = i < line.size() ? line[i] : ' ';
        // A comment ends the line, but a token right before the marker is kept: "3.0!x" yields
        // "3.0".
        if (c == '!' || c == '#') {
            if (!current.empty()) out.push_back({current, start});
            return out;
        }
        // '\r' separates like a blank, so files with CRLF line endings read the same as others.
        if (c == ',' || c == ' ' || c == '\t' || c == '\r') {
            if (!current.empty()) out.push_back({current, start});
            current.clear();
        } else {
            // i is 0-based, so the first character of a line is column 1.
            if (current.empty()) start = static_cast<int>(i) + 1;
            current += c;
        }
    }
    return out;
}

// The input's lines, split at '\n' only. A final newline adds no empty line, because the loop
// stops once begin reaches the end; an empty text has no lines at all.
class Lines {
public:
    explicit Lines(const std::string& text) {
        std::size_t begin = 0;
        while (begin < text.size()) {
            std::size_t end = text.find('\n', begin);
            if (end == std::string::npos) end = text.size();
            lines_.push_back(text.substr(begin, end - begin));
            begin = end + 1;
        }
    }

    // Whether line `number` exists and holds anything but blanks and comments.
    bool present(int number) const {
        // Line numbers are 1-based: line `number` is lines_[number - 1].
        return static_cast<std::size_t>(number) <= lines_.size() && !tokens(lines_[number - 1]).empty();
    }

    // The numbers of input line `number` (1..10): exactly `count` of them.
    std::vector<double> read(int number, std::size_t count, const char* what) {
        if (static_cast<std::size_t>(number) > lines_.size()) {
            throw InputError("line " + std::to_string(number) + ": missing (" + what + ")");
        }
        const std::vector<Token> found = tokens(lines_[number - 1]);
        if (found.size() < count) {
            throw InputError("line " + std::to_string(number) + ": " + std::to_string(count) + " numbers expected (" +
                             what + "), " + std::to_string(found.size()) + " found");
        }
        std::vector<double> values;
        for (std::size_t i = 0; i < count; ++i) {
            std::string t = found[i].text;
            // Fortran exponents become C ones, so "1.5D2" is read as 1.5e2 = 150.
            for (char& c : t)
                if (c == 'd' || c == 'D') c = 'e';
            double v = 0;
            const auto result = std::from_chars(t.data(), t.data() + t.size(), v);
            // The whole token must parse: "1.5x" stops early and fails. from_chars also accepts
            // "inf" and "nan", and isfinite then rejects them.
            if (result.ec != std::errc() || result.ptr != t.data() + t.size() || !std::isfinite(v)) {
                throw InputError("line " + std::to_string(number) + ", column " + std::to_string(found[i].column) +
                                 ": '" + found[i].text + "' is not a number (" + what + ")");
            }
            values.push_back(v);
        }
        // A surplus token is reported only after the first `count` tokens have parsed, so a bad
        // number is named before an extra one.
        if (found.size() > count) {
            throw InputError("line " + std::to_string(number) + ", column " + std::to_string(found[count].column) +
                             ": unexpected '" + found[count].text + "' after the " + std::to_string(count) +
                             " numbers (" + what + ")");
        }
        return values;
    }

private:
    std::vector<std::string> lines_;
};

// Marked noreturn, so callers may end a branch with it without returning a value.
[[noreturn]] void bad(int line, const std::string& what) { throw InputError("line " + std::to_string(line) + ": " + what); }

std::string number(double v) { return fmt::shortest(v); }

void deformation(double beta, int line) {
    // Written as a negated test so that a NaN fails as well; -2 and 2 themselves pass.
    if (!(std::fabs(beta) <= kMaxDeformation)) {
        bad(line, "a deformation beta must be from " + number(-kMaxDeformation) + " to " + number(kMaxDeformation));
    }
}

void excitation(double energy, int line, const char* name) {
    if (!(energy >= 0 && energy <= kMaxExcitation)) {
        bad(line, std::string(name) + " must be from 0 to " + number(kMaxExcitation) + " MeV");
    }
}

int wholeNumber(double v, int line, const char* name, int lo, int hi) {
    // 2.0 passes and 2.5 fails. Because v has passed the lo..hi check, the cast to int cannot
    // overflow.
    if (v != std::floor(v) || v < lo || v > hi) {
        bad(line, std::string(name) + " must be a whole number from " + std::to_string(lo) + " to " + std::to_string(hi));
    }
    return static_cast<int>(v);
}

// Line 3 or 5: a vibration (hbar omega, beta, lambda, N) or a band (E2, beta2, beta4, N_rot).
void readModes(NucleusStructure& n, int kind, const std::vector<double>& v, int line) {
    // Kind -1 leaves the nucleus untouched. The line's four numbers have still been read and
    // checked as numbers, and are then ignored.
    if (kind == 0) {
        n.kind = NucleusStructure::Kind::Vibrational;
        excitation(v[0], line, "hbar omega");
        deformation(v[1], line);
        n.modes.push_back(VibrationalMode{wholeNumber(v[2], line, "lambda", limits::kMinLambda, limits::kMaxLambda), v[0], v[1], v[1],
                                          wholeNumber(v[3], line, "the number of phonons", 1, limits::kMaxPhonons)});
    } else if (kind == 1) {
        n.kind = NucleusStructure::Kind::Rotational;
        excitation(v[0], line, "E(2+)");
        deformation(v[1], line);
        deformation(v[2], line);
        // N_rot counts the levels above the ground state, so levels = N_rot + 1. For example N_rot
        // = 3 gives a band of 4 levels, and the cap of kMaxLevels - 1 keeps the total at
        // kMaxLevels.
        n.band = RotationalBand{v[0], v[1], v[1], v[2], v[2], wholeNumber(v[3], line, "N_rot", 0, limits::kMaxLevels - 1) + 1};
    }
}

constexpr const char* kCoulombLine =
    "Coulomb deformations: target beta_C (or beta2_C), target second beta_C (or beta4_C), projectile beta_C (or "
    "beta2_C), projectile beta4_C";

// Optional line 10, after the nine lines of the classic form: the Coulomb
// deformations where they differ from the nuclear ones of lines 3 to 5, in
// the order of those lines; 0 where a nucleus has no such mode.
void readCoulombDeformations(CcInput& cc, const std::vector<double>& v) {
    auto apply = [](NucleusStructure& n, double first, double second, const char* who) {
        if (n.kind == NucleusStructure::Kind::Rotational) {
            n.band.beta2Coulomb = first;
            n.band.beta4Coulomb = second;
            return;
        }
        // An inert nucleus has no modes, so both of its values must be 0. A target with a single
        // vibration given 0.1 as its second value is refused.
        const std::size_t modes = n.kind == NucleusStructure::Kind::Vibrational ? n.modes.size() : 0;
        if ((modes < 1 && first != 0) || (modes < 2 && second != 0)) {
            bad(10, std::string(who) + " has no such mode: its Coulomb deformation must be 0");
        }
        if (modes >= 1) n.modes[0].betaCoulomb = first;
        if (modes >= 2) n.modes[1].betaCoulomb = second;
    };
    apply(cc.target, v[0], v[1], "the target");
    apply(cc.projectile, v[2], v[3], "the projectile");
}

}  // namespace

ProgramInput readClassicInput(const std::string& text) {
    // A byte-order mark, as some editors write, is no part of the first number.
    Lines lines(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text);
    ProgramInput input;
    CcInput& cc = input.cc;
    const auto reaction = lines.read(1, 4, "A_P, Z_P, A_T, Z_T");
    cc.AP = reaction[0], cc.ZP = reaction[1], cc.AT = reaction[2], cc.ZT = reaction[3];
    // Written as a negated test so that a NaN also fails. For example A = 16, Z = 8 passes, while
    // Z = 17 with A = 16, or A = 0, is refused.
    if (!(cc.AP > 0 && cc.AT > 0 && cc.ZP >= 0 && cc.ZT >= 0 && cc.ZP <= cc.AP && cc.ZT <= cc.AT &&
          cc.AP <= kMaxMassNumber && cc.AT <= kMaxMassNumber)) {
        bad(1, "mass numbers must be from 1 to " + number(kMaxMassNumber) + " and charges from 0 to the mass number");
    }
    input.projectileLookup.nucleus = nuclideName(static_cast<int>(cc.AP), static_cast<int>(cc.ZP));
    input.targetLookup.nucleus = nuclideName(static_cast<int>(cc.AT), static_cast<int>(cc.ZT));
    // Both nuclei count as given: their structure comes wholly from this file, and the lookups
    // hold only the names used to print the reaction.
    input.projectileGiven = input.targetGiven = true;
    input.reaction = input.projectileLookup.nucleus + " + " + input.targetLookup.nucleus;
    const auto kinds = lines.read(2, 4, "r_c and mode of the projectile, r_c and mode of the target");
    // Mode -1 means no coupled states, 0 a vibration and 1 a rotational band, as readModes
    // interprets them.
    const int projectileKind = wholeNumber(kinds[1], 2, "the projectile's mode (-1, 0, 1)", -1, 1);
    const int targetKind = wholeNumber(kinds[3], 2, "the target's mode (-1, 0, 1)", -1, 1);
    // r_c is checked only for a nucleus that has modes; an inert nucleus's r_c is stored as it is.
    if (projectileKind >= 0 && !(kinds[0] > 0 && kinds[0] <= kMaxRadiusParameter)) {
        bad(2, "the projectile's r_c must be positive, at most " + number(kMaxRadiusParameter) + " fm");
    }
    if (targetKind >= 0 && !(kinds[2] > 0 && kinds[2] <= kMaxRadiusParameter)) {
        bad(2, "the target's r_c must be positive, at most " + number(kMaxRadiusParameter) + " fm");
    }
    cc.projectile.radiusParameter = kinds[0];
    cc.target.radiusParameter = kinds[2];
    readModes(cc.target, targetKind, lines.read(3, 4, "target: hbar omega, beta, lambda, N or E2, beta2, beta4, N_rot"), 3);
    const auto second = lines.read(4, 4, "second mode of the target: hbar omega, beta, lambda, N");
    // N = 0 means no second mode, and the line's other three numbers are then not checked.
    const int secondPhonons = wholeNumber(second[3], 4, "the number of phonons", 0, limits::kMaxPhonons);
    if (secondPhonons > 0) {
        // On a rotor (mode 1) it is the vibration built on every member of
        // the band, as the looked-up octupole of a deformed nucleus is.
        if (targetKind < 0) bad(4, "a second mode needs a vibrational or rotational target (mode 0 or 1 on line 2)");
        excitation(second[0], 4, "hbar omega");
        deformation(second[1], 4);
        // On a vibrational target this becomes the second mode; on a rotor it is the only entry of
        // modes, beside the band.
        cc.target.modes.push_back(VibrationalMode{wholeNumber(second[2], 4, "lambda", limits::kMinLambda, limits::kMaxLambda), second[0], second[1],
                                                  second[1], secondPhonons});
    }
    readModes(cc.projectile, projectileKind, lines.read(5, 4, "projectile: as line 3"), 5);
    const auto transfer = lines.read(6, 3, "N_trans, Q_trans, F_trans");
    // Q and F are stored only when N_trans is 1; with 0 they are read and dropped.
    const int nTransfer = wholeNumber(transfer[0], 6, "N_trans", 0, 1);
    if (nTransfer == 1) cc.transfer = TransferChannel{transfer[1], transfer[2]};
    const auto pot = lines.read(7, 3, "V0, r0, a");
    if (!(pot[0] > 0 && pot[0] <= kMaxDepth && pot[1] > 0 && pot[1] <= kMaxRadiusParameter && pot[2] > 0 &&
          pot[2] <= kMaxDiffuseness)) {
        bad(7, "V0, r0 and a must be positive, at most " + number(kMaxDepth) + " MeV, " + number(kMaxRadiusParameter) +
                   " fm and " + number(kMaxDiffuseness) + " fm");
    }
    // r0 is multiplied by radii::cubeRootSum of the two mass numbers to give the potential's
    // radius.
    cc.potential = BarePotential{pot[0], pot[1] * radii::cubeRootSum(cc.AP, cc.AT), pot[2]};
    const auto energies = lines.read(8, 3, "E_min, E_max, dE (c.m., MeV)");
    // For example 50, 70, 1 passes; E_max below E_min, or dE of 0, is refused.
    if (!(energies[0] > 0 && energies[1] >= energies[0] && energies[2] > 0 && energies[1] <= kMaxEnergy &&
          energies[2] <= kMaxEnergy)) {
        bad(8, "energies need 0 < E_min <= E_max <= " + number(kMaxEnergy) + " MeV and 0 < dE <= " +
                   number(kMaxEnergy) + " MeV");
    }
    // The count is checked before the grid is built, so a dE of 1e-9 over 1 to 10000 MeV is
    // refused without building a huge vector.
    if (fmt::energyGridSize(energies[0], energies[1], energies[2]) > static_cast<double>(limits::kMaxEnergies)) {
        bad(8, "more than " + std::to_string(limits::kMaxEnergies) + " energies");
    }
    // Classic energies are always c.m., so labEnergies keeps its false default.
    cc.energies = fmt::energyGrid(energies[0], energies[1], energies[2]);
    const auto grid = lines.read(9, 2, "r_max, dr");
    if (!(grid[0] > 0 && grid[0] <= limits::kMaxRMax && grid[1] > 0 && grid[1] <= limits::kMaxDr)) {
        bad(9, "r_max must be positive (at most " + fmt::shortest(limits::kMaxRMax) + " fm) and dr above 0, at most " +
                   fmt::shortest(limits::kMaxDr) + " fm");
    }
    cc.numerics.rMax = grid[0];
    cc.numerics.dr = grid[1];
    input.rMaxGiven = true;
    // Computed after the potential is complete.
    input.bareBarrier = bareBarrier(*cc.potential, cc.AP, cc.ZP, cc.AT, cc.ZT);
    // A missing tenth line, or one with only blanks and comments, is allowed; one with anything
    // else must hold exactly four numbers. Lines after the tenth are never read.
    if (lines.present(10)) readCoulombDeformations(cc, lines.read(10, 4, kCoulombLine));
    return input;
}

}  // namespace hifus::cc
