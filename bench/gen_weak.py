#!/usr/bin/env python3
"""Inputs that sit just past a shortcut of the engine (writes the input to stdout).

Usage: gen_weak.py FAMILY N [--seed S]

Each family takes one size N; the number of lines grows linearly with N, so
two sizes 8x apart in N are 8x apart in lines. The output depends only on the
family, N and the seed. Every family but the two explanation families is
preserving ("fuggosegorzo"); those two are not.

  derivedchain N   a chain A0 -> A1 -> ... -> AN embedded in schemas {Ai, Ai+1},
                   then the derived Ai -> AN for every i: each is its own group,
                   and each closure under the known dependencies walks the rest
                   of the chain, where a textbook program with stored closures
                   would walk it once.
  wideschema N     one schema holding P_j and Q_j for every j, schemas {M_j, Q_j}
                   with M_j <-> Q_j, and P_j -> M_j, gained only through the wide
                   schema: every growth visits it once.
  words64 N        at most 64 attributes, N/2 known dependencies with distinct
                   three-attribute left sides and N/2 derived ones; the chain
                   that settles them is listed backwards, so closures on bit
                   masks take one pass per link and spend their budget early.
  namehash N       N names whose FNV-1a hashes (as the reader's name table
                   takes them) fall into the first 1/32 of the table's slots,
                   in schemas of two, and one dependency.
  idsets N         N embedded dependencies whose two-attribute left sides hash
                   into the first 1/16 of the slots of the id-set table that
                   groups the known dependencies, and one derived line.
  hotwide N        attributes H and G each in N schemas of width 9 (one past the
                   narrow width of the pair index), never together, and N copies
                   of the derived H -> G.
  worstcase N      many growths along one long chain: N entries E_j -> A0 whose
                   lost-looking target needs every link of a chain of N/4
                   schemas {A_i, A_i+1, H_1..H_8}; each link is gained only
                   through a closure of the whole T (the hub attributes H are on
                   more left sides than the fan-out limits follow), the entries
                   form an antichain and no two share a left side (past the
                   fan-out limits from N = 260 on).
  explainz N       N lost dependencies X, D_j -> T_j that all share the group X,
                   whose Z is a chain of N/4 attributes: the list of lost lines
                   repeats that Z per line (not preserved).
  pairindex N      N/2 schemas of width 8 over 240 frequent attributes, N/2
                   dependencies each inside a random schema, shuffled: step 1
                   finds them through the attribute-pair index.
  edgefanout N     N embedded dependencies whose left-side attributes are on
                   exactly 64 left sides each (the fan-out limit of the graph of
                   left sides) with right sides of 8, plus one group that the
                   known dependencies do not settle, so the graph is built
                   (at least 512 lines).
  explaingroups N  N lost dependencies with distinct left sides E_j, each E_j ->
                   A0 leading into a chain of N/4 known links: each lost line
                   needs its own growth for its explanation, the verdict one
                   (not preserved).
  sinkscan N       N groups E_j whose targets are 4 sinks, each reached at the end
                   of a chain of N/8 known links that each carry 32 sinks, the
                   most that a closure still scans one by one for 4 watched ones.
  ringgroups N     a ring of N leaves L_i -> L_i+1 (each link a schema) under a
                   binary tree whose nodes T_k are derived from their two
                   children in a schema {T_k, c1, c2}, and L_i -> T_1 from every
                   leaf: every closure holds the whole ring and tree, and every
                   line has a left side of its own.
  chainsinks N     a chain of N/4 known links A_i -> A_i+1, the last attribute of
                   which derives N sinks Q_j in one wide schema, and A_(j mod N/4)
                   -> Q_j for every j: four groups a link, each of whose targets
                   only its own growth reaches, at the far end of the chain.
  backlinks N      N links A_i -> B_i (with 8 sinks) in {A_i, B_i, P_i..}, B_i ->
                   A_i+1 in {B_i, A_i+1}, and A_i+1 -> A_i in no schema: F is one
                   strongly connected component, the known lines a chain, and
                   each line A_i+1 -> A_i is derived through its two schemas.
  densecore N      N attributes, each a_k (k >= 2) derived from two of the 50
                   before it, the lines packed ten at a time into schemas of
                   about 30 attributes (all embedded), and N/2 lines a_0, a_1,
                   a_r -> a_s: the closure of every left side is every attribute.
"""
import random
import sys

MASK64 = (1 << 64) - 1


def derivedchain(n, rng):
    a = [f"A{i}" for i in range(n + 1)]
    yield from (f"{a[i]},{a[i + 1]}" for i in range(n))
    yield ""
    yield from (f"{a[i]}->{a[i + 1]}" for i in range(n))
    yield from (f"{a[i]}->{a[n]}" for i in range(n - 1))


def wideschema(n, rng):
    yield ",".join(f"P{j},Q{j}" for j in range(n))
    yield from (f"M{j},Q{j}" for j in range(n))
    yield ""
    for j in range(n):
        yield from (f"M{j}->Q{j}", f"Q{j}->M{j}")
    yield from (f"P{j}->M{j}" for j in range(n))


def words64(n, rng):
    # a1..a59 form a ring that ends in a0; a0 -> b0 settles every derived line.
    attrs = [f"a{i}" for i in range(60)]
    triples = [(i, j, k) for i in range(1, 60) for j in range(i + 1, 60) for k in range(j + 1, 60)]
    rng.shuffle(triples)
    half = min(n // 2, len(triples) // 2)
    yield ",".join(attrs)
    yield "a0,b0"
    yield ""
    # Backwards, so that one pass in index order advances the ring one link.
    yield from (f"a{i}->a{i + 1}" for i in range(58, 0, -1))
    yield "a59->a0"
    yield "a0->b0"
    for i, j, k in triples[:half]:  # known, distinct left sides, nothing gained
        yield f"a{i},a{j},a{k}->a{i + 1}"
    for i, j, k in triples[half:2 * half]:  # derived: settled at the ring's end
        yield f"a{i},a{j},a{k}->b0"


def fnv1a(state, text):
    for c in text.encode():
        state = ((state ^ c) * 0x100000001B3) & MASK64
    return state


def name_slot_hash(name):
    h = fnv1a(0xCBF29CE484222325, name)
    return h ^ (h >> 29)


def name_table_size(names):
    # The reader's table starts at 1024 slots and doubles past 3/4 load.
    size = 1024
    while names * 4 > size * 3:
        size *= 2
    return size


def namehash(n, rng):
    size = name_table_size(n)
    window = max(1, size // 32)
    names = []
    start = rng.randrange(1 << 20)
    for outer in range(start, start + (1 << 40)):
        prefix = fnv1a(0xCBF29CE484222325, f"h{outer}_")
        for inner in range(100):
            h = fnv1a(prefix, f"{inner:02d}")
            if ((h ^ (h >> 29)) & (size - 1)) < window:
                names.append(f"h{outer}_{inner:02d}")
        if len(names) >= n:
            break
    names = names[:n]
    yield from (f"{names[i]},{names[i + 1]}" for i in range(0, n - 1, 2))
    yield ""
    yield f"{names[0]}->{names[1]}"


def id_set_hash(ids):
    h = 0x9E3779B97F4A7C15 ^ len(ids)
    for a in ids:
        h = ((h ^ a) * 0xFF51AFD7ED558CCD) & MASK64
        h ^= h >> 32
    return h


def idsets(n, rng):
    # The known dependencies' left sides: n pairs, then {p0000} and {x}.
    size = 16
    while 2 * (n + 2) > size:
        size *= 2
    window = size // 16
    pool = 8
    while pool * (pool - 1) // 2 < 24 * n:
        pool += 1
    # Ids follow the byte order of the names: p0000.. are 0..pool-1, then x, y.
    pairs = []
    for a in range(pool):
        for b in range(a + 1, pool):
            if id_set_hash((a, b)) & (size - 1) < window:
                pairs.append((a, b))
    rng.shuffle(pairs)
    pairs = pairs[:n]
    if len(pairs) < n:
        raise SystemExit("idsets: pool too small")
    yield ",".join(f"p{a:04d}" for a in range(pool)) + ",x"
    yield "x,y"
    yield ""
    yield "x->y"
    yield "p0000->x"
    yield from (f"p{a:04d},p{b:04d}->x" for a, b in pairs)
    yield "p0000->y"


def hotwide(n, rng):
    for hot, others in (("H", "u"), ("G", "v")):
        pool = [f"{others}{i}" for i in range(64)]
        for _ in range(n):
            yield ",".join([hot] + rng.sample(pool, 8))
    yield from ("H,X", "X,G", "", "H->X", "X->G")
    yield from ("H->G" for _ in range(n))


def worstcase(n, rng, hubs=8):
    links = max(2, n // 4)
    hub = [f"H{k}" for k in range(hubs)]
    a = [f"A{i}" for i in range(links + 1)]
    for i in range(links):
        yield ",".join([a[i], a[i + 1]] + hub)
        yield f"M{i},{a[i + 1]}"
    yield ",".join([a[0]] + hub)
    yield from (f"E{j},{a[0]}" for j in range(n))
    yield ""
    # Entries first, so that their growths run before the links' own groups.
    yield from (f"E{j}->{a[0]}" for j in range(n))
    yield from (f"E{j}->{a[links]}" for j in range(n))
    yield f"{a[0]}->" + ",".join(hub)
    for i in range(links):
        yield from (f"M{i}->{a[i + 1]}", f"{a[i + 1]}->M{i}")
        yield ",".join([a[i]] + hub) + f"->M{i}"


def explainz(n, rng):
    links = max(2, n // 4)
    c = [f"C{i}" for i in range(links)]
    yield ",".join(["X"] + c)
    yield "T,U"
    yield ""
    yield "X->" + ",".join(c)
    yield from (f"{c[i]}->{c[i + 1]}" for i in range(links - 1))
    yield from (f"X,D{j}->T" for j in range(n))


def pairindex(n, rng):
    pool = [f"f{i}" for i in range(240)]
    schemas = [sorted(rng.sample(pool, 8)) for _ in range(max(1, n // 2))]
    yield from (",".join(s) for s in schemas)
    yield ""
    for _ in range(n - n // 2):
        s = rng.choice(schemas)
        k = rng.randint(2, 4)
        part = rng.sample(s, k)
        yield ",".join(part[:-1]) + "->" + part[-1]


def edgefanout(n, rng):
    # Every attribute of the pool is on exactly 64 left sides.
    count = max(16, n // 32)
    pool = [f"e{i}" for i in range(count)]
    slots = [a for a in range(count) for _ in range(64)]
    rng.shuffle(slots)
    lines = []
    for k in range(0, len(slots) - 1, 2):
        x, y = sorted((slots[k], slots[k + 1]))
        if x == y:
            y = (y + 1) % count
        rhs = rng.sample(range(count), 8)
        lines.append(f"{pool[x]},{pool[y]}->" + ",".join(pool[b] for b in rhs))
    yield ",".join(pool)
    yield "P,Q"
    yield "M,Q"
    yield ""
    yield from lines
    # The group {P} is not settled by the known dependencies.
    yield from ("M->Q", "Q->M", "P->M")


def explaingroups(n, rng):
    links = max(2, n // 4)
    a = [f"A{i}" for i in range(links + 1)]
    yield from (f"{a[i]},{a[i + 1]}" for i in range(links))
    yield from (f"E{j},{a[0]}" for j in range(n))
    yield "T,U"
    yield ""
    yield from (f"{a[i]}->{a[i + 1]}" for i in range(links))
    yield from (f"E{j}->{a[0]}" for j in range(n))
    yield from (f"E{j}->T" for j in range(n))


def sinkscan(n, rng, watched=4):
    # Every link fires with 8 sinks per watched one: the most a closure
    # still scans one by one before it looks the watched sinks up instead.
    links = max(1, n // 8)
    sinks = [f"S{i}" for i in range(8 * watched)]
    targets = [f"W{i}" for i in range(watched)]
    k = [f"K{m}" for m in range(links + 1)]
    yield ",".join(k + sinks + targets)
    yield from (f"E{j},K0" for j in range(n))
    yield ""
    yield from (f"{k[m]}->{k[m + 1]}," + ",".join(sinks) for m in range(links))
    yield f"{k[links]}->" + ",".join(targets)
    yield from (f"E{j}->K0" for j in range(n))
    yield from (f"E{j}->" + ",".join(targets) for j in range(n))


def ringgroups(n, rng):
    # Heap numbering: nodes 1..n-1 are T_k, n..2n-1 the leaves L_0..L_n-1.
    def name(v):
        return f"L{v - n}" if v >= n else f"T{v}"
    yield from (f"{name(v)},{name(2 * v)},{name(2 * v + 1)}" for v in range(1, n))
    yield from (f"L{i},L{(i + 1) % n}" for i in range(n))
    yield ""
    yield from (f"{name(2 * v)},{name(2 * v + 1)}->{name(v)}" for v in range(1, n))
    yield from (f"L{i}->L{(i + 1) % n}" for i in range(n))
    yield from (f"L{i}->T1" for i in range(n))


def chainsinks(n, rng):
    links = max(1, n // 4)
    yield from (f"A{i},A{i + 1}" for i in range(links))
    yield f"A{links}," + ",".join(f"Q{j}" for j in range(n))
    yield ""
    yield from (f"A{i}->A{i + 1}" for i in range(links))
    yield f"A{links}->" + ",".join(f"Q{j}" for j in range(n))
    yield from (f"A{j % links}->Q{j}" for j in range(n))


def backlinks(n, rng):
    for i in range(n):
        yield f"A{i},B{i}," + ",".join(f"P{i}_{t}" for t in range(8))
        yield f"B{i},A{i + 1}"
    yield ""
    for i in range(n):
        yield f"A{i}->B{i}," + ",".join(f"P{i}_{t}" for t in range(8))
        yield f"B{i}->A{i + 1}"
        yield f"A{i + 1}->A{i}"


def densecore(n, rng):
    lines = []
    for k in range(2, n):
        p, q = rng.sample(range(max(0, k - 50), k), 2)
        lines.append((f"a{p},a{q}", f"a{k}"))
    order = list(range(len(lines)))
    rng.shuffle(order)
    for g in range(0, len(order), 10):
        names = []
        for i in order[g:g + 10]:
            for a in lines[i][0].split(",") + [lines[i][1]]:
                if a not in names:
                    names.append(a)
        yield ",".join(names)
    yield ""
    for _ in range(n // 2):
        r, s_ = rng.randrange(2, n), rng.randrange(2, n)
        lines.append((f"a0,a1,a{r}", f"a{s_}"))
    rng.shuffle(lines)
    yield from (f"{x}->{y}" for x, y in lines)


FAMILIES = {
    "derivedchain": derivedchain, "wideschema": wideschema, "words64": words64,
    "namehash": namehash, "idsets": idsets, "hotwide": hotwide, "worstcase": worstcase,
    "explainz": explainz, "pairindex": pairindex, "edgefanout": edgefanout,
    "explaingroups": explaingroups, "sinkscan": sinkscan, "ringgroups": ringgroups,
    "chainsinks": chainsinks, "backlinks": backlinks, "densecore": densecore,
}


def main(argv):
    args = argv[1:]
    seed = 1
    if "--seed" in args:
        k = args.index("--seed")
        seed = int(args[k + 1])
        del args[k:k + 2]
    if len(args) != 2 or args[0] not in FAMILIES:
        sys.exit(__doc__)
    rng = random.Random(f"{args[0]}/{seed}")
    out = sys.stdout
    for line in FAMILIES[args[0]](int(args[1]), rng):
        out.write(line + "\n")


if __name__ == "__main__":
    main(sys.argv)
