// Every text the page shows, in English and in Hungarian. A text is a string
// or a function of the values it shows; `html` texts hold markup of ours
// only (never input), the rest are set as plain text.
'use strict';

const enNumber = (n) => n.toLocaleString('en');
const huNumber = (n) => n.toLocaleString('hu');

const kTexts = {
  en: {
    title: 'fdpreserve: is the decomposition dependency-preserving?',
    intro: 'Is a decomposition dependency-preserving? Enter the component schemas, an empty line, then the ' +
        'functional dependencies. The check runs in this page; the input never leaves your computer.',
    languageLabel: 'Language',
    localFile: 'This page was opened as a local file, and browsers do not run its checker from there. ' +
        'Serve the folder instead: run web/build.sh --serve in the source tree (or any static file server ' +
        'in the site folder) and open http://127.0.0.1:8080/.',
    inputHeading: 'Input',
    examples: 'Examples:',
    exampleWorked: 'Worked example',
    exampleLost: 'A lost dependency',
    formatHelp: 'How to write the input (from textbook notation)',
    formatHelpHtml: '<p>One schema per line, its attributes separated by commas; then one empty line; then one ' +
        'dependency per line, its sides separated by <code>-&gt;</code>. Spaces do not matter; letters do: ' +
        '<code>AB</code> is one attribute named AB.</p>' +
        '<table class="format"><thead><tr><th scope="col">Textbook</th><th scope="col">Here</th></tr></thead><tbody>' +
        '<tr><td>R1(A, B, C)</td><td>A, B, C</td></tr>' +
        '<tr><td>AB → C</td><td>A, B -&gt; C</td></tr>' +
        '<tr><td>{A, B} → {C, D}</td><td>A, B -&gt; C, D</td></tr>' +
        '<tr><td>A ⇒ B</td><td>A -&gt; B</td></tr></tbody></table>' +
        '<pre>A, B, C\nC, D\n\nA, B -&gt; C\nC -&gt; D</pre>',
    inputLabel: 'Schemas, an empty line, dependencies (one per line, such as A,B -> C)',
    inputNote: 'Line ends typed or pasted here count as plain line ends. To check a file exactly as it ' +
        'is, bytes and all, use “Open file…”.',
    openFile: 'Open file…',
    check: 'Check',
    makeLink: 'Link to this input',
    linkNote: 'The input is in the link itself, after the #; opening it fills the box. Nothing is sent to a server.',
    linkTooLong: (max) => `The input is too long for a link (at most ${max} bytes); send the file instead.`,
    fileWhole: (name, size) => `Checking the file ${name} (${size}) exactly as it is; the box shows it read-only.`,
    filePreview: (name, size, shown) => `The box shows only the first ${shown} of the file ${name} (${size}), ` +
        'as a preview; Check checks the whole file.',
    editFile: 'Edit the text instead',
    closeFile: 'Close the file and type a new input',
    checking: (size) => `Checking ${size}…`,
    checked: (size, time) => `Checked ${size} in ${time}.`,
    findingLost: (size, time) => `Checked ${size} in ${time}; finding the lost dependencies…`,
    lostFound: (size, time, lostTime) => `Checked ${size} in ${time}; lost dependencies found in ${lostTime}.`,
    checkFailed: 'Check failed.',
    resultHeading: 'Result',
    diagnosticsHeading: 'About the input',
    diagnosticsNote: 'These are warnings: the verdict below is for the input as written.',
    diagnosticLine: (line) => `Line ${enNumber(line)}`,
    diagnosticsSkipped: 'The input was too large to look for likely mistakes as well.',
    preserved: 'Dependency-preserving',
    notPreserved: 'Not dependency-preserving',
    outputWord: 'output file:',
    depsHeading: 'Dependencies',
    depsIntro: 'Ri is the i-th schema of the input (R1 is the first line). For a dependency X -> Y, Z is ' +
        'everything X determines through the dependencies that can be checked inside single schemas; the ' +
        'dependency is preserved when Y lies within Z.',
    showLost: 'Lost only',
    showAll: 'All dependencies',
    lostSummary: (lost, total) => lost === 0
        ? `All ${enNumber(total)} dependencies are preserved.`
        : `${enNumber(lost)} of the ${enNumber(total)} dependencies ${lost === 1 ? 'is' : 'are'} not preserved.`,
    findingSummary: (total) => `${enNumber(total)} dependencies; finding the lost ones…`,
    pageRange: (from, to, total) => `Rows ${enNumber(from)}–${enNumber(to)} of ${enNumber(total)}`,
    previous: 'Previous',
    next: 'Next',
    colNo: 'No.',
    colDependency: 'Dependency',
    colStatus: 'Status',
    colZ: 'Z (reached)',
    colMissing: 'Missing from Z',
    statusLost: 'lost',
    statusPreserved: 'preserved',
    selectNote: 'Select a dependency (click, or Tab to it and press Enter) to see why it is or is not preserved.',
    showGrowth: (dep) => `Explain ${dep}`,
    downloadText: 'Download the lost dependencies as text',
    downloadCsv: 'as CSV',
    exportTitle: (n) => `Lost dependencies: ${enNumber(n)}`,
    exportLine: (no, dep, z, missing) => `${no}. ${dep}\n   Z = ${z}; missing from Z: ${missing}`,
    csvHeader: ['no', 'dependency', 'left side', 'right side', 'Z', 'missing from Z'],
    traceHeading: 'Z-growth',
    traceWorking: (dep) => `Working out the Z-growth of ${dep}…`,
    embedded: (dep, schema, set) => `${dep} lies inside ${schema} = ${set}, so it can be checked there: it is ` +
        'preserved. The Z-growth shows the same.',
    traceSummary: (start) => `Z starts as ${start}. In each pass, for each schema Ri in order, Z gains ` +
        '(Z ∩ Ri)+ ∩ Ri: the part inside Ri of the closure of Z ∩ Ri under all dependencies. A schema that ' +
        'cannot add anything is folded into one row with the reason.',
    colStep: 'Step',
    colPass: 'Pass',
    colSchema: 'Schema Ri',
    colKnown: 'Z ∩ Ri',
    colClosure: '(Z ∩ Ri)+ ∩ Ri',
    colGained: 'Adds to Z',
    foldedEmpty: 'Z ∩ Ri is empty: nothing to add.',
    foldedUnchanged: 'Z ∩ Ri unchanged since its last step: nothing to add.',
    outsideNote: (schema, set) => `(the closure also holds ${set}, outside ${schema})`,
    gainedBy: 'Where the right side came from:',
    inStart: 'in X from the start',
    inStep: (step) => `step ${step}`,
    traceTruncated: (rows, pass) => `The table stops after ${rows} rows (in pass ${pass}), before Z is complete.`,
    traceLost: (pass, z, missing) => `Pass ${pass} adds nothing, so Z = ${z}. ${missing} is not in Z: the dependency is lost.`,
    tracePreserved: (pass, z) => `Pass ${pass} adds nothing, so Z = ${z}. The right side lies within Z: the dependency is preserved.`,
    projHeading: 'What each schema enforces',
    projMeaning: 'The dependencies that can be checked inside each schema on its own: a minimal cover of the ' +
        'projection of the dependencies onto it. A database can enforce exactly these, one schema at a time.',
    projNone: 'none',
    projTruncated: (n) => `more than ${enNumber(n)} dependencies; shown: the first ${enNumber(n)}`,
    projTooLarge: 'too large to list',
    noSchemas: 'There are no schemas.',
    repairHeading: 'Repair',
    repairMeaning: 'Schemas to add so that every dependency is preserved again; none of them can be left out ' +
        '(the fewest possible is not promised).',
    repairNotNeeded: 'Nothing to repair: every dependency is preserved.',
    repairTooLarge: 'Too large to repair within the budget.',
    repairUnverified: 'The proposed schemas did not pass the check, so none are proposed.',
    repairAdd: 'Add these schemas:',
    repairPreserves: (schema, dep) => `${schema}: preserves ${dep}`,
    repairCheck: 'Check the repaired input',
    repairDownload: 'Download the repaired input',
    joinHeading: 'Lossless join',
    joinMeaning: 'Whether joining the schemas gives back exactly the original relation, with no spurious rows; ' +
        'decided by the chase on the tableau.',
    joinTwo: (meet, closure, holds) => `Two-schema test: R1 ∩ R2 = ${meet}, and ${meet}+ = ${closure}, which ` +
        (holds === 0 ? 'contains neither R1 nor R2.' : `contains R${holds}.`),
    joinTableau: 'Tableau (a: the row\'s known value, bN: an unknown value first made up in row N):',
    joinStep: (k, dep) => `Step ${k}: ${dep}`,
    joinNotShown: 'The tableau is too large to show; only the verdict is given.',
    joinStepsCut: 'Further steps are not shown.',
    joinLossless: (row) => `The join is lossless: row R${row} holds a in every column.`,
    joinLossy: 'The join is lossy: no row holds a in every column.',
    joinTooLarge: 'Too large to decide within the budget.',
    working: 'Working…',
    outputHeading: 'Output file',
    download: 'Download the output file',
    outputCut: (shown, total) => `… (first ${shown} of ${total} shown; the download holds all)`,
    footer: 'The same C++ as the command-line tool fdpreserve INPUT OUTPUT, compiled to WebAssembly; the ' +
        'downloaded file is byte for byte what the tool writes.',
    failures: {
      memory: 'Not enough memory for this input in the browser. The command-line tool needs less memory.',
      names: 'The input holds more names than the tool can number.',
      'not-checked': 'Check the input first.',
      internal: 'The check failed inside the page.',
      worker: (why) => `The check could not run: ${why}.`,
      read: (why) => `The file could not be read: ${why}`,
      tooLarge: (size, max) => `The input is ${size}; the page checks at most ${max}. The command-line tool ` +
          'fdpreserve has no such limit.',
    },
  },
  hu: {
    title: 'fdpreserve: függőségőrző-e a felbontás?',
    intro: 'Függőségőrző-e egy felbontás? Írja be a sémákat, egy üres sort, majd a funkcionális függőségeket. ' +
        'Az ellenőrzés ebben az oldalban fut; a bemenet nem hagyja el a számítógépét.',
    languageLabel: 'Nyelv',
    localFile: 'Az oldal helyi fájlként nyílt meg, és a böngészők innen nem futtatják az ellenőrzőjét. ' +
        'Szolgálja ki a mappát: futtassa a forrásfában a web/build.sh --serve parancsot (vagy bármely ' +
        'statikus fájlkiszolgálót a site mappában), és nyissa meg a http://127.0.0.1:8080/ címet.',
    inputHeading: 'Bemenet',
    examples: 'Példák:',
    exampleWorked: 'Kidolgozott példa',
    exampleLost: 'Egy elveszett függőség',
    formatHelp: 'Hogyan írjuk a bemenetet (tankönyvi jelölésből)',
    formatHelpHtml: '<p>Soronként egy séma, attribútumai vesszővel elválasztva; utána egy üres sor; utána ' +
        'soronként egy függőség, oldalai között <code>-&gt;</code>. A szóköz nem számít, a betűk igen: ' +
        'az <code>AB</code> egyetlen, AB nevű attribútum.</p>' +
        '<table class="format"><thead><tr><th scope="col">Tankönyv</th><th scope="col">Itt</th></tr></thead><tbody>' +
        '<tr><td>R1(A, B, C)</td><td>A, B, C</td></tr>' +
        '<tr><td>AB → C</td><td>A, B -&gt; C</td></tr>' +
        '<tr><td>{A, B} → {C, D}</td><td>A, B -&gt; C, D</td></tr>' +
        '<tr><td>A ⇒ B</td><td>A -&gt; B</td></tr></tbody></table>' +
        '<pre>A, B, C\nC, D\n\nA, B -&gt; C\nC -&gt; D</pre>',
    inputLabel: 'Sémák, egy üres sor, függőségek (soronként egy, például A,B -> C)',
    inputNote: 'Az ide gépelt vagy beillesztett sorvégek egyszerű sorvégnek számítanak. Egy fájl pontosan, ' +
        'bájtra úgy ellenőrzéséhez, ahogy van, használja a „Fájl megnyitása…” gombot.',
    openFile: 'Fájl megnyitása…',
    check: 'Ellenőrzés',
    makeLink: 'Hivatkozás erre a bemenetre',
    linkNote: 'A bemenet magában a hivatkozásban van, a # után; megnyitva kitölti a mezőt. Semmi sem megy kiszolgálóra.',
    linkTooLong: (max) => `A bemenet túl hosszú egy hivatkozáshoz (legfeljebb ${max} bájt); küldje el inkább a fájlt.`,
    fileWhole: (name, size) => `A(z) ${name} fájl (${size}) ellenőrzése pontosan úgy, ahogy van; a mező csak olvasható.`,
    filePreview: (name, size, shown) => `A mező a(z) ${name} fájlnak (${size}) csak az első ${shown} részét ` +
        'mutatja előnézetként; az Ellenőrzés az egész fájlt ellenőrzi.',
    editFile: 'Inkább a szöveg szerkesztése',
    closeFile: 'A fájl bezárása és új bemenet beírása',
    checking: (size) => `${size} ellenőrzése…`,
    checked: (size, time) => `${size} ellenőrizve ${time} alatt.`,
    findingLost: (size, time) => `${size} ellenőrizve ${time} alatt; az elveszett függőségek keresése…`,
    lostFound: (size, time, lostTime) => `${size} ellenőrizve ${time} alatt; az elveszett függőségek ${lostTime} alatt megvannak.`,
    checkFailed: 'Az ellenőrzés nem sikerült.',
    resultHeading: 'Eredmény',
    diagnosticsHeading: 'A bemenetről',
    diagnosticsNote: 'Ezek figyelmeztetések: a lenti döntés a bemenetre vonatkozik, ahogy írva van.',
    diagnosticLine: (line) => `${line}. sor`,
    diagnosticsSkipped: 'A bemenet túl nagy ahhoz, hogy a valószínű hibákat is keressük benne.',
    preserved: 'Függőségőrző',
    notPreserved: 'Nem függőségőrző',
    outputWord: 'kimeneti fájl:',
    depsHeading: 'Függőségek',
    depsIntro: 'Ri a bemenet i-edik sémája (R1 az első sor). Egy X -> Y függőségre Z mindaz, amit X meghatároz ' +
        'az egyes sémákon belül ellenőrizhető függőségeken át; a függőség megőrződik, ha Y része Z-nek.',
    showLost: 'Csak az elveszettek',
    showAll: 'Minden függőség',
    lostSummary: (lost, total) => lost === 0
        ? `Mind a(z) ${huNumber(total)} függőség megőrződik.`
        : `A(z) ${huNumber(total)} függőségből ${huNumber(lost)} nem őrződik meg.`,
    findingSummary: (total) => `${huNumber(total)} függőség; az elveszettek keresése…`,
    pageRange: (from, to, total) => `${huNumber(from)}–${huNumber(to)}. sor, összesen ${huNumber(total)}`,
    previous: 'Előző',
    next: 'Következő',
    colNo: 'Sorsz.',
    colDependency: 'Függőség',
    colStatus: 'Állapot',
    colZ: 'Z (elért)',
    colMissing: 'Z-ből hiányzik',
    statusLost: 'elveszett',
    statusPreserved: 'megőrződik',
    selectNote: 'Válasszon egy függőséget (kattintással, vagy Tab és Enter), hogy lássa, miért őrződik meg vagy nem.',
    showGrowth: (dep) => `${dep} magyarázata`,
    downloadText: 'Az elveszett függőségek letöltése szövegként',
    downloadCsv: 'CSV-ként',
    exportTitle: (n) => `Elveszett függőségek: ${huNumber(n)}`,
    exportLine: (no, dep, z, missing) => `${no}. ${dep}\n   Z = ${z}; Z-ből hiányzik: ${missing}`,
    csvHeader: ['sorszám', 'függőség', 'bal oldal', 'jobb oldal', 'Z', 'Z-ből hiányzik'],
    traceHeading: 'Z növekedése',
    traceWorking: (dep) => `${dep} Z-növekedésének kiszámítása…`,
    embedded: (dep, schema, set) => `${dep} benne van ebben: ${schema} = ${set}, így ott ellenőrizhető: ` +
        'megőrződik. A Z növekedése ugyanezt mutatja.',
    traceSummary: (start) => `Z kezdetben ${start}. Minden körben, minden Ri sémára sorban, Z megkapja ` +
        '(Z ∩ Ri)+ ∩ Ri-t: Z ∩ Ri lezártjának (az összes függőség szerint) Ri-be eső részét. Az a séma, amely ' +
        'nem adhat hozzá semmit, egy sorba összevonva szerepel, az okkal együtt.',
    colStep: 'Lépés',
    colPass: 'Kör',
    colSchema: 'Ri séma',
    colKnown: 'Z ∩ Ri',
    colClosure: '(Z ∩ Ri)+ ∩ Ri',
    colGained: 'Z-hez ad',
    foldedEmpty: 'Z ∩ Ri üres: nincs mit hozzáadni.',
    foldedUnchanged: 'Z ∩ Ri nem változott az előző lépése óta: nincs mit hozzáadni.',
    outsideNote: (schema, set) => `(a lezártban ${set} is van, ${schema}-en kívül)`,
    gainedBy: 'Honnan jött a jobb oldal:',
    inStart: 'kezdettől X-ben',
    inStep: (step) => `${step}. lépés`,
    traceTruncated: (rows, pass) => `A táblázat ${rows} sor után megáll (a(z) ${pass}. körben), mielőtt Z teljes lenne.`,
    traceLost: (pass, z, missing) => `A(z) ${pass}. kör nem ad semmit, így Z = ${z}. ${missing} nincs Z-ben: a függőség elveszett.`,
    tracePreserved: (pass, z) => `A(z) ${pass}. kör nem ad semmit, így Z = ${z}. A jobb oldal része Z-nek: a függőség megőrződik.`,
    projHeading: 'Amit az egyes sémák maguk biztosítanak',
    projMeaning: 'Azok a függőségek, amelyek egy-egy sémán belül ellenőrizhetők: a függőségek sémára vett ' +
        'vetületének minimális fedése. Egy adatbázis pontosan ezeket tudja sémánként kikényszeríteni.',
    projNone: 'nincs',
    projTruncated: (n) => `több mint ${huNumber(n)} függőség; látható: az első ${huNumber(n)}`,
    projTooLarge: 'túl nagy a felsoroláshoz',
    noSchemas: 'Nincsenek sémák.',
    repairHeading: 'Javítás',
    repairMeaning: 'Sémák, amelyeket a felbontáshoz adva újra minden függőség megmarad; egyik sem hagyható el ' +
        '(a lehető legkevesebbet nem ígérjük).',
    repairNotNeeded: 'Nincs mit javítani: minden függőség megmarad.',
    repairTooLarge: 'A keretek között túl nagy a javításhoz.',
    repairUnverified: 'A javasolt sémák nem mentek át az ellenőrzésen, ezért nincs javaslat.',
    repairAdd: 'Adja hozzá ezeket a sémákat:',
    repairPreserves: (schema, dep) => `${schema}: megőrzi: ${dep}`,
    repairCheck: 'A javított bemenet ellenőrzése',
    repairDownload: 'A javított bemenet letöltése',
    joinHeading: 'Veszteségmentes összekapcsolás',
    joinMeaning: 'Visszaadja-e a sémák természetes összekapcsolása pontosan az eredeti relációt, fölös sorok ' +
        'nélkül; a tábla üldözésével (chase) dől el.',
    joinTwo: (meet, closure, holds) => `Kétsémás teszt: R1 ∩ R2 = ${meet}, és ${meet}+ = ${closure}, amely ` +
        (holds === 0 ? 'sem R1-et, sem R2-t nem tartalmazza.' : `tartalmazza R${holds}-t.`),
    joinTableau: 'Tábla (a: a sor ismert értéke, bN: az N. sorban bevezetett ismeretlen érték):',
    joinStep: (k, dep) => `${k}. lépés: ${dep}`,
    joinNotShown: 'A tábla túl nagy a megjelenítéshez; csak az eredmény látható.',
    joinStepsCut: 'A további lépések nem látszanak.',
    joinLossless: (row) => `Az összekapcsolás veszteségmentes: az R${row} sor minden oszlopában a áll.`,
    joinLossy: 'Az összekapcsolás veszteséges: egyik sorban sincs minden oszlopban a.',
    joinTooLarge: 'A keretek között túl nagy az eldöntéshez.',
    working: 'Számolás…',
    outputHeading: 'Kimeneti fájl',
    download: 'A kimeneti fájl letöltése',
    outputCut: (shown, total) => `… (${total} közül az első ${shown} látható; a letöltés mindet tartalmazza)`,
    footer: 'Ugyanaz a C++, mint az fdpreserve BEMENET KIMENET parancssori eszközé, WebAssemblyre fordítva; ' +
        'a letöltött fájl bájtra az, amit az eszköz ír.',
    failures: {
      memory: 'Nincs elég memória ehhez a bemenethez a böngészőben. A parancssori eszköznek kevesebb memória kell.',
      names: 'A bemenetben több név van, mint amennyit az eszköz meg tud számozni.',
      'not-checked': 'Előbb ellenőrizze a bemenetet.',
      internal: 'Az ellenőrzés az oldalon belül hibára futott.',
      worker: (why) => `Az ellenőrzés nem tudott elindulni: ${why}.`,
      read: (why) => `A fájl nem olvasható: ${why}`,
      tooLarge: (size, max) => `A bemenet ${size}; az oldal legfeljebb ${max} méretűt ellenőriz. Az fdpreserve ` +
          'parancssori eszköznek nincs ilyen korlátja.',
    },
  },
};
