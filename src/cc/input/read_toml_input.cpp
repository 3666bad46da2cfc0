/*
 * Reads the TOML form of the coupled-channels input into a ProgramInput. It also holds the rules
 * for defaults: the lowest coupled excitation, the r_max that excitation calls for, and the energy
 * grid around the barrier. Reader carries the file name and offers typed getters that reject
 * unknown keys, wrong types and values outside Bounds with an InputError naming the dotted key
 * and, for parsed text, the line. readTomlTable walks the tables in a fixed order: the reaction
 * and its built-in structure lookup, which [projectile] and [target] override through
 * Reader::nucleus; the potential, whose barrier must exist before default energies can be placed;
 * then transfer, energies, numerics (where an absent r_max lets the coupled states enlarge it) and
 * output.
 */
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>

#include <toml++/toml.h>

#include "cc/input/limits.hpp"
#include "cc/input/program_input.hpp"
#include "format/energy_grid.hpp"
#include "format/shortest.hpp"
#include "model/reaction_input.hpp"
#include "nuclear_radii.hpp"

namespace hifus::cc {
namespace {

// The values a number may take: from lo (above it when `open`) to hi.
struct Bounds {
    // A closed range lo..hi, or one open at lo when `open` is set; a non-empty unit is added in
    // parentheses to the messages.
    double lo, hi;
    bool open;
    const char* unit;

    // With kEnergy, 0 fails, while 1e-6 and 1e4 pass.
    bool contain(double v) const { return (open ? v > lo : v >= lo) && v <= hi; }
    std::string rule() const {
        // kEnergy gives "positive, at most 10000 (MeV)", kExcitation gives "0 or more, at most 100
        // (MeV)", and kDeformation gives "from -2 to 2".
        const std::string text = lo == 0 ? std::string(open ? "positive" : "0 or more") + ", at most " + fmt::shortest(hi)
                                         : "from " + fmt::shortest(lo) + " to " + fmt::shortest(hi);
        return *unit ? text + " (" + unit + ")" : text;
    }
};

// No unit, so deformation messages carry no parentheses.
constexpr Bounds kDeformation{-kMaxDeformation, kMaxDeformation, false, ""};
constexpr Bounds kExcitation{0, kMaxExcitation, false, "MeV"};
constexpr Bounds kRadiusParameter{0, kMaxRadiusParameter, true, "fm"};
constexpr Bounds kEnergy{0, kMaxEnergy, true, "MeV"};
constexpr Bounds kDepth{0, kMaxDepth, true, "MeV"};
constexpr Bounds kDiffuseness{0, kMaxDiffuseness, true, "fm"};

// Holds only the file name. Every check ends in fail, which throws, so each getter returns only
// values that passed.
class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}

    // Messages read as file, line when there is one, dotted key, then the reason, for example
    // "run.toml:7: target.rotation.e2: missing".
    [[noreturn]] void fail(const toml::node* node, const std::string& key, const std::string& what) const {
        std::string where = file_;
        // Tables built in memory (the Python module's) have no lines.
        if (node && node->source().begin.line > 0) where += ":" + std::to_string(node->source().begin.line);
        throw InputError(where + ": " + key + ": " + what);
    }

    // The first unknown key ends the read; prefix turns it into a full dotted name such as
    // "numerics.rmax".
    void onlyKeys(const toml::table& table, const std::string& prefix, std::initializer_list<const char*> allowed) const {
        for (auto&& [key, node] : table) {
            bool known = false;
            for (const char* name : allowed) known = known || key.str() == name;
            if (!known) fail(&node, prefix + std::string(key.str()), "unknown key");
        }
    }

    // A finite number within `bounds`, optional (returns `fallback`) unless
    // `required`.
    double number(const toml::table& table, const std::string& prefix, const char* key, bool required, double fallback,
                  const Bounds& bounds) const {
        const toml::node* node = table.get(key);
        const std::string name = prefix + key;
        if (!node) {
            // For a missing key the line given is that of the enclosing table.
            if (required) fail(&table, name, "missing");
            return fallback;
        }
        double value = 0;
        // TOML integers are accepted and converted, so V0 = 100 reads like V0 = 100.0.
        if (auto i = node->as_integer()) {
            value = static_cast<double>(i->get());
        } else if (auto f = node->as_floating_point()) {
            value = f->get();
        } else {
            fail(node, name, "must be a number");
        }
        // TOML inf and nan parse as floats, and isfinite rejects them before the bounds are
        // applied.
        if (!std::isfinite(value) || !bounds.contain(value)) fail(node, name, "must be " + bounds.rule());
        return value;
    }

    // Only TOML integers are accepted, so 2.0 is refused. The 64-bit value is compared with lo and
    // hi before the narrowing cast.
    int integer(const toml::table& table, const std::string& prefix, const char* key, bool required, int fallback, int lo,
                int hi) const {
        const toml::node* node = table.get(key);
        const std::string name = prefix + key;
        if (!node) {
            if (required) fail(&table, name, "missing");
            return fallback;
        }
        auto i = node->as_integer();
        if (!i) fail(node, name, "must be a whole number");
        if (i->get() < lo || i->get() > hi) {
            fail(node, name, "must be from " + std::to_string(lo) + " to " + std::to_string(hi));
        }
        return static_cast<int>(i->get());
    }

    // An absent flag reads as false, exactly like an explicit false.
    bool flag(const toml::table& table, const std::string& prefix, const char* key) const {
        const toml::node* node = table.get(key);
        if (!node) return false;
        auto b = node->as_boolean();
        if (!b) fail(node, prefix + key, "must be true or false");
        return b->get();
    }

    // An absent table gives nullptr; a key that is present but holds anything other than a table
    // is an error.
    const toml::table* subtable(const toml::table& table, const std::string& prefix, const char* key) const {
        const toml::node* node = table.get(key);
        if (!node) return nullptr;
        if (!node->is_table()) fail(node, prefix + key, "must be a table");
        return node->as_table();
    }

    NucleusStructure nucleus(const toml::table& t, const std::string& name, const NucleusStructure& base) const;

private:
    std::string file_;
};


// Any key the user gives overrides the looked-up structure `base` (inert
// when the table has nothing): a mode's numbers fall back on those of the
// same mode of `base`, so `[target.rotation] beta4 = 0` changes beta4 alone.
NucleusStructure Reader::nucleus(const toml::table& t, const std::string& name, const NucleusStructure& base) const {
    // Dotted prefix for messages, e.g. "target.".
    const std::string p = name + ".";
    onlyKeys(t, p, {"radius", "vibration", "rotation", "mutual", "inert"});
    // inert = true must stand alone. inert = false is read as if the key were absent, and the
    // other keys are handled normally.
    if (flag(t, p, "inert")) {
        if (t.size() > 1) fail(t.get("inert"), p + "inert", "an inert nucleus has no other keys");
        return NucleusStructure{};
    }
    using Kind = NucleusStructure::Kind;
    NucleusStructure n;
    const toml::node* vib = t.get("vibration");
    const toml::table* rot = subtable(t, p, "rotation");
    // Without vibration or rotation, only radius and mutual may adjust the looked-up structure.
    if (!vib && !rot) {
        // A looked-up inert nucleus has nothing to adjust, so radius or mutual is refused, and an
        // empty table keeps it inert.
        if (base.kind == Kind::Inert) {
            if (t.get("radius")) fail(t.get("radius"), p + "radius", "an inert nucleus has no coupling radius");
            if (t.get("mutual")) fail(t.get("mutual"), p + "mutual", "an inert nucleus has no modes");
            return n;
        }
        n = base;
        n.radiusParameter = number(t, p, "radius", false, base.radiusParameter, kRadiusParameter);
        if (t.get("mutual")) {
            // mutual is allowed only when the looked-up nucleus already has two vibrational modes.
            n.mutualExcitation = flag(t, p, "mutual");
            if (n.kind != Kind::Vibrational || n.modes.size() < 2)
                fail(t.get("mutual"), p + "mutual", "needs two vibrational modes");
        }
        return n;
    }
    const bool hasBase = base.kind != Kind::Inert;
    // The coupling radius is required only when there is no looked-up structure to take it from.
    n.radiusParameter = number(t, p, "radius", !hasBase, base.radiusParameter, kRadiusParameter);
    if (rot) {
        const std::string q = p + "rotation.";
        onlyKeys(*rot, q, {"e2", "beta2", "beta4", "levels", "beta2_coulomb", "beta4_coulomb"});
        // With a looked-up rotor, e2, beta2 and levels fall back on its band. On any other base
        // all three must be given, and beta4 defaults to 0.
        const bool same = base.kind == Kind::Rotational;
        const RotationalBand& from = base.band;
        n.kind = Kind::Rotational;
        RotationalBand& b = n.band;
        b.e2 = number(*rot, q, "e2", !same, from.e2, kExcitation);
        b.beta2Nuclear = number(*rot, q, "beta2", !same, from.beta2Nuclear, kDeformation);
        b.beta4Nuclear = number(*rot, q, "beta4", false, same ? from.beta4Nuclear : 0, kDeformation);
        // The Coulomb deformations fall back on this band's nuclear values, not on the base's
        // Coulomb ones. Giving beta4 alone therefore also sets beta2_coulomb equal to the nuclear
        // beta2.
        b.beta2Coulomb = number(*rot, q, "beta2_coulomb", false, b.beta2Nuclear, kDeformation);
        b.beta4Coulomb = number(*rot, q, "beta4_coulomb", false, b.beta4Nuclear, kDeformation);
        // levels counts the ground state, so 1 means a band with no excited level.
        b.levels = integer(*rot, q, "levels", !same, from.levels, 1, limits::kMaxLevels);
        if (t.get("mutual")) fail(t.get("mutual"), p + "mutual", "applies to two vibrational modes");
        // The vibration built on the band (a deformed nucleus's octupole
        // phonon): the input's, else the looked-up rotor's; [] for none.
        if (!vib) {
            // A looked-up rotor's vibration on the band is kept only when the input restates the
            // rotation without a vibration key; a non-rotor base lends none.
            if (same) n.modes = base.modes;
            return n;
        }
    } else {
        // A vibration without rotation makes the nucleus vibrational. n starts fresh, so a
        // looked-up band is dropped.
        n.kind = Kind::Vibrational;
    }
    const bool onBand = n.kind == Kind::Rotational;
    std::vector<const toml::table*> modes;
    if (vib->is_table()) {
        modes.push_back(vib->as_table());
    } else if (auto array = vib->as_array(); array && (array->empty() ? onBand : array->is_array_of_tables())) {
        for (auto&& mode : *array) modes.push_back(mode.as_table());
    } else {
        fail(vib, p + "vibration",
             "must be a table or an array of tables ([[" + p + "vibration]])" + (onBand ? ", or [] for none" : ""));
    }
    if (modes.size() > 2) fail(vib, p + "vibration", "at most two modes per nucleus");
    if (onBand && modes.size() > 1) fail(vib, p + "vibration", "a rotational band carries at most one vibrational mode");
    const Kind baseKind = base.kind;
    for (std::size_t i = 0; i < modes.size(); ++i) {
        const std::string q = p + "vibration[" + std::to_string(i) + "].";
        onlyKeys(*modes[i], q, {"energy", "beta", "lambda", "phonons", "beta_coulomb"});
        // Modes are matched by position. For example, on a looked-up vibrational nucleus with one
        // mode, a second [[target.vibration]] must give energy, beta and lambda itself.
        const bool same = baseKind == n.kind && i < base.modes.size();
        const VibrationalMode from = same ? base.modes[i] : VibrationalMode{};
        VibrationalMode m;
        m.energy = number(*modes[i], q, "energy", !same, from.energy, kExcitation);
        m.betaNuclear = number(*modes[i], q, "beta", !same, from.betaNuclear, kDeformation);
        // The base's Coulomb deformation is kept only when this mode gives no beta; a new beta
        // resets beta_coulomb to it.
        m.betaCoulomb = number(*modes[i], q, "beta_coulomb", false, same && !modes[i]->get("beta") ? from.betaCoulomb : m.betaNuclear, kDeformation);
        m.lambda = integer(*modes[i], q, "lambda", !same, from.lambda, limits::kMinLambda, limits::kMaxLambda);
        // A new mode has one phonon unless phonons is given.
        m.phonons = integer(*modes[i], q, "phonons", false, same ? from.phonons : 1, 1, limits::kMaxPhonons);
        n.modes.push_back(m);
    }
    // On a band, mutual was already refused above.
    if (onBand) return n;
    // Read afresh, so a vibration restated in the input turns off mutual excitation unless mutual
    // = true is given again.
    n.mutualExcitation = flag(t, p, "mutual");
    if (n.mutualExcitation && n.modes.size() < 2) fail(t.get("mutual"), p + "mutual", "needs two vibrational modes");
    return n;
}

}  // namespace

// A band with a single level couples nothing, so its e2 is skipped. The transfer channel is not
// counted, and with no coupled states the result stays +inf.
double lowestExcitation(const NucleusStructure& projectile, const NucleusStructure& target) {
    double lowest = std::numeric_limits<double>::infinity();
    for (const NucleusStructure* n : {&projectile, &target}) {
        if (n->kind == NucleusStructure::Kind::Rotational && n->band.levels > 1) lowest = std::min(lowest, n->band.e2);
        if (n->kind == NucleusStructure::Kind::Vibrational)
            for (const VibrationalMode& m : n->modes) lowest = std::min(lowest, m.energy);
    }
    return lowest;
}

double rMaxForExcitation(double lowest) {
    // The negated test also sends +inf (no coupled states) to the default r_max.
    if (!(lowest < kLowExcitation)) return CcNumerics{}.rMax;
    // e2 = 0.082 MeV gives 15 / 0.082 = 182.9, rounded up to 190 fm; 0.045 MeV gives 333.3, which
    // becomes 340 and is capped at 300. An excitation of 0 gives +inf and thus 300 as well.
    return std::min(kLongestRMax, std::ceil(kRMaxPerInverseMeV / lowest / 10) * 10);
}

std::vector<double> energiesAroundBarrier(double B) {
    // B = 65.4 MeV gives a step of 2 and the ends floor(58.86) = 58 and ceil(81.75) = 82.
    const double step = B < 60 ? 1.0 : B < 150 ? 2.0 : 3.0;
    return fmt::energyGrid(std::floor(0.9 * B), std::ceil(1.25 * B), step);
}

// toml++ parse errors are turned into InputError with the file and the line of the error.
ProgramInput readTomlInput(const std::string& text, const std::string& fileName) {
    toml::table root;
    try {
        root = toml::parse(text, fileName);
    } catch (const toml::parse_error& error) {
        throw InputError(fileName + ":" + std::to_string(error.source().begin.line) + ": " +
                         std::string(error.description()));
    }
    return readTomlTable(root, fileName);
}

ProgramInput readTomlTable(const toml::table& root, const std::string& fileName) {
    const Reader r(fileName);
    // Top-level keys are checked first, so a misspelt table name fails before anything else is
    // read.
    r.onlyKeys(root, "", {"reaction", "potential", "projectile", "target", "transfer", "energies", "numerics", "output"});
    ProgramInput input;
    CcInput& cc = input.cc;

    const toml::node* reaction = root.get("reaction");
    // There is no node to point at, so this message carries no line.
    if (!reaction) r.fail(nullptr, "reaction", "missing (e.g. reaction = \"16O + 154Sm\")");
    // Empty when the value is not a string, for example reaction = 16.
    auto reactionText = reaction->value<std::string>();
    if (!reactionText) r.fail(reaction, "reaction", "must name two nuclides, projectile first, e.g. \"16O + 154Sm\"");
    // hifus's own reader: the same names, forms and checks as hifus and hifus-scan.
    try {
        // parseReaction's own InputError is thrown again under the key "reaction", with its text
        // kept.
        const Reaction nuclei = parseReaction(*reactionText);
        cc.AP = nuclei.A1, cc.ZP = nuclei.Z1, cc.AT = nuclei.A2, cc.ZT = nuclei.Z2;
    } catch (const hifus::InputError& error) {
        r.fail(reaction, "reaction", std::string(error.what()) + "; projectile first, e.g. \"16O + 154Sm\"");
    }
    input.reaction = *reactionText;

    // The built-in structure of each nucleus is taken first; [projectile] and [target] then modify
    // or replace it.
    input.projectileLookup = CollectiveStates::builtIn().lookup(static_cast<int>(cc.AP), static_cast<int>(cc.ZP));
    input.targetLookup = CollectiveStates::builtIn().lookup(static_cast<int>(cc.AT), static_cast<int>(cc.ZT));
    cc.projectile = input.projectileLookup.structure;
    cc.target = input.targetLookup.structure;
    if (const toml::table* t = r.subtable(root, "", "projectile")) {
        cc.projectile = r.nucleus(*t, "projectile", input.projectileLookup.structure);
        input.projectileGiven = true;
    }
    if (const toml::table* t = r.subtable(root, "", "target")) {
        cc.target = r.nucleus(*t, "target", input.targetLookup.structure);
        input.targetGiven = true;
    }
    // A lookup warning is kept only for a nucleus the input does not describe; any [target] table,
    // even one holding only radius, silences the target's warning.
    for (const auto* look : {&input.projectileLookup, &input.targetLookup}) {
        const bool given = look == &input.projectileLookup ? input.projectileGiven : input.targetGiven;
        if (!given && !look->warning.empty()) input.warnings.push_back(look->warning);
    }

    PotentialName named = kDefaultPotential;
    const toml::table* pot = r.subtable(root, "", "potential");
    if (pot) {
        r.onlyKeys(*pot, "potential.", {"name", "V0", "r0", "a"});
        if (const toml::node* name = pot->get("name")) {
            const auto text = name->value<std::string>();
            // A name that is unknown or not a string leaves found empty, and the read fails.
            const auto found = text ? potentialByName(*text) : std::nullopt;
            if (!found) r.fail(name, "potential.name", "must be \"bw\", \"aw\", \"calibrated\" or \"hifus\"");
            named = *found;
        }
    }
    const double radiusSum = radii::cubeRootSum(cc.AP, cc.AT);
    // Only all three of V0, r0 and a, with no name, make a potential of the input's own, and
    // potentialName stays "given". Any other combination starts from a named potential; for
    // example [potential] a = 0.7 keeps the default's depth and radius and records
    // potentialChanged = "a".
    if (pot && pot->get("V0") && pot->get("r0") && pot->get("a") && !pot->get("name")) {
        cc.potential = BarePotential{r.number(*pot, "potential.", "V0", true, 0, kDepth),
                                     r.number(*pot, "potential.", "r0", true, 0, kRadiusParameter) * radiusSum,
                                     r.number(*pot, "potential.", "a", true, 0, kDiffuseness)};
    } else {
        input.potentialName = std::string(potentialName(named));
        try {
            cc.potential = namedPotential(named, cc.AP, cc.ZP, cc.AT, cc.ZT);
        } catch (const CcError& e) {
            // namedPotential may throw CcError; its message is reported under the key "potential".
            r.fail(pot ? pot->get("name") : nullptr, "potential", e.what());
        }
        BarePotential& p = *cc.potential;
        if (pot) {
            for (const char* key : {"V0", "r0", "a"}) {
                if (!pot->get(key)) continue;
                // The first letter tells the three keys apart: V0, r0 and a.
                const double value = r.number(*pot, "potential.", key, true, 0,
                                              key[0] == 'V' ? kDepth : key[0] == 'r' ? kRadiusParameter : kDiffuseness);
                (key[0] == 'V' ? p.depth : key[0] == 'r' ? p.radius : p.diffuseness) =
                    key[0] == 'r' ? value * radiusSum : value;
                // Keys are visited in the order V0, r0, a, so that two changes read as, for
                // example, "V0, a".
                input.potentialChanged += (input.potentialChanged.empty() ? "" : ", ") + std::string(key);
            }
        }
        if (named == PotentialName::Hifus) {
            input.warnings.push_back("the bare potential is hifus's own Woods-Saxon, whose s-wave barrier lies about "
                                     "4 MeV above the measured ones: sub-barrier cross sections come out far too small");
        }
    }
    // Needed below to place the default energies and to refuse a potential without a barrier.
    input.bareBarrier = bareBarrier(*cc.potential, cc.AP, cc.ZP, cc.AT, cc.ZT);
    if (const toml::table* t = r.subtable(root, "", "transfer")) {
        r.onlyKeys(*t, "transfer.", {"q", "strength"});
        // Once [transfer] is present, both q and strength are required.
        cc.transfer = TransferChannel{
            r.number(*t, "transfer.", "q", true, 0, Bounds{-kMaxTransferQ, kMaxTransferQ, false, "MeV"}),
            r.number(*t, "transfer.", "strength", true, 0,
                     Bounds{-kMaxTransferStrength, kMaxTransferStrength, false, "fm"})};
    }

    const toml::table* energies = r.subtable(root, "", "energies");
    if (!energies) {
        // Without [energies], the default grid needs a barrier to centre on; the defaults are c.m.
        // energies.
        if (!input.bareBarrier.found) r.fail(nullptr, "energies", "missing, and the bare potential has no barrier to place them around");
        input.energiesDefault = true;
        cc.energies = energiesAroundBarrier(input.bareBarrier.height);
    }
    if (energies) r.onlyKeys(*energies, "energies.", {"min", "max", "step", "list", "lab"});
    if (!energies) {
    } else if (const toml::node* list = energies->get("list")) {
        if (energies->get("min") || energies->get("max") || energies->get("step")) {
            r.fail(list, "energies.list", "give either a list or min, max and step");
        }
        const toml::array* array = list->as_array();
        // An empty list, or a value other than an array, is refused.
        if (!array || array->empty()) r.fail(list, "energies.list", "must be a list of energies");
        for (auto&& e : *array) {
            auto value = e.value<double>();
            if (!value || !std::isfinite(*value) || !kEnergy.contain(*value)) {
                r.fail(&e, "energies.list", "every energy must be a number, " + kEnergy.rule());
            }
            cc.energies.push_back(*value);
        }
    } else {
        const double min = r.number(*energies, "energies.", "min", true, 0, kEnergy);
        const double max = r.number(*energies, "energies.", "max", true, 0, kEnergy);
        const double step = r.number(*energies, "energies.", "step", true, 0, kEnergy);
        // max may equal min.
        if (max < min) r.fail(energies->get("max"), "energies.max", "must not be below energies.min");
        // The size is checked before the grid is built, as in the classic reader.
        if (fmt::energyGridSize(min, max, step) > static_cast<double>(limits::kMaxEnergies)) {
            r.fail(energies->get("step"), "energies.step",
                   "gives more than " + std::to_string(limits::kMaxEnergies) + " energies");
        }
        cc.energies = fmt::energyGrid(min, max, step);
    }
    // lab is read only inside [energies]. The conversion itself is left to convertLabEnergies,
    // with a mass table the program chooses.
    input.labEnergies = energies && r.flag(*energies, "energies.", "lab");

    if (const toml::table* n = r.subtable(root, "", "numerics")) {
        r.onlyKeys(*n, "numerics.", {"dr", "r_max", "j_max", "d_step", "incoming", "threads"});
        CcNumerics& num = cc.numerics;
        // Absent keys fall back on the current values, which are CcNumerics' defaults.
        num.dr = r.number(*n, "numerics.", "dr", false, num.dr, Bounds{0, limits::kMaxDr, true, "fm"});
        num.rMax = r.number(*n, "numerics.", "r_max", false, num.rMax, Bounds{0, limits::kMaxRMax, true, "fm"});
        // Any r_max given, even one equal to the default, counts as given and disables the
        // enlargement below.
        input.rMaxGiven = n->contains("r_max");
        num.jMax = r.integer(*n, "numerics.", "j_max", false, num.jMax, 0, limits::kMaxJMax);
        num.dStep = r.number(*n, "numerics.", "d_step", false, num.dStep, Bounds{0, kMaxDStep, true, "MeV"});
        // An absent key gives 0, one thread per core, rather than the current value.
        num.threads = r.integer(*n, "numerics.", "threads", false, 0, 0, limits::kMaxThreads);
        if (const toml::node* in = n->get("incoming")) {
            // A non-string value gives an empty optional, which compares unequal to both names and
            // so reaches the error.
            auto value = in->value<std::string>();
            if (value == "channels") {
                num.incoming = IncomingBasis::Channels;
            } else if (value == "eigenchannels") {
                num.incoming = IncomingBasis::Eigenchannels;
            } else {
                r.fail(in, "numerics.incoming", "must be \"channels\" or \"eigenchannels\"");
            }
        }
    }
    // r_max is only ever raised, never lowered, by the lowest coupled excitation.
    if (!input.rMaxGiven) {
        const double lowest = lowestExcitation(cc.projectile, cc.target);
        const double rMax = rMaxForExcitation(lowest);
        if (rMax > cc.numerics.rMax) {
            // With e2 = 0.082 MeV the message begins "r_max = 190 fm instead of 50 fm" when the
            // default is 50 fm; the energy is printed in std::to_string's six-decimal form,
            // 0.082000.
            input.warnings.push_back("r_max = " + std::to_string(static_cast<int>(rMax)) + " fm instead of " +
                                     std::to_string(static_cast<int>(cc.numerics.rMax)) +
                                     " fm: the lowest excited state lies at " + std::to_string(lowest) +
                                     " MeV and is Coulomb-excited far outside the barrier (set numerics.r_max to choose)");
            cc.numerics.rMax = rMax;
        }
    }
    if (const toml::table* out = r.subtable(root, "", "output")) {
        r.onlyKeys(*out, "output.", {"sigma_j", "barrier_distribution", "quasi_elastic", "angle"});
        input.sigmaJ = r.flag(*out, "output.", "sigma_j");
        // An absent quasi_elastic key turns the quasi-elastic output off.
        input.cc.quasiElastic.enabled = r.flag(*out, "output.", "quasi_elastic");
        if (out->contains("angle")) {
            // angle is accepted only with quasi_elastic = true, and must lie above 0, up to 180
            // degrees.
            if (!input.cc.quasiElastic.enabled) r.fail(out->get("angle"), "output.angle", "needs quasi_elastic = true");
            input.cc.quasiElastic.angle =
                r.number(*out, "output.", "angle", true, 0, Bounds{0, 180, true, "degrees, c.m."});
        }
        if (out->contains("barrier_distribution")) {
            // Written only when the key is present, so CcInput's own default stays otherwise.
            input.cc.barrierDistribution = r.flag(*out, "output.", "barrier_distribution");
        }
    }
    return input;
}

}  // namespace hifus::cc
