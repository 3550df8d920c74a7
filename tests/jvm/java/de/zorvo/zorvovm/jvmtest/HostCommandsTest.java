package de.zorvo.zorvovm.jvmtest;

import de.zorvo.zorvovm.Controller;
import de.zorvo.zorvovm.FrameText;
import de.zorvo.zorvovm.IoTerms;
import de.zorvo.zorvovm.MainAccess;
import de.zorvo.zorvovm.Main;
import de.zorvo.zorvovm.ValueNames;
import de.zorvo.zorvovm.platform.Display;
import de.zorvo.zorvovm.platform.HostSettings;
import de.zorvo.zorvovm.platform.Input;
import de.zorvo.zorvovm.platform.Output;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

/**
 * The host's value and settings commands as a user gives them: their output, their error messages
 * and exit statuses, and the settings unchanged after every refusal. "refusals" runs the commands
 * that change nothing (quick); "saves" those that set or import and wait for the save.
 */
public final class HostCommandsTest {
    private HostCommandsTest() {}

    private static Controller controller;
    private static ValueNames names;
    private static Path data;

    /** The outcome of one command line. */
    static final class Result {
        final int status;
        final String out;
        final String err;

        Result(int status, String out, String err) {
            this.status = status;
            this.out = out;
            this.err = err;
        }
    }

    static Result run(String... args) throws InterruptedException {
        ByteArrayOutputStream out = new ByteArrayOutputStream();
        ByteArrayOutputStream err = new ByteArrayOutputStream();
        int status = Main.runCommands(controller, new PrintStream(out, true, StandardCharsets.UTF_8),
                new PrintStream(err, true, StandardCharsets.UTF_8), args);
        Result result = new Result(status, out.toString(StandardCharsets.UTF_8), err.toString(StandardCharsets.UTF_8));
        System.out.println("$ run.sh " + String.join(" ", args) + "   -> " + status);
        System.out.print(result.out.indent(4));
        System.out.print(result.err.indent(4));
        return result;
    }

    /** A command that must be refused with the status and a message, and change no setting. */
    static void refused(int status, String message, String... args) throws InterruptedException {
        byte[] before = controller.exportSettings();
        Result result = run(args);
        String what = String.join(" ", args);
        Check.equal(status, result.status, what + ": exit status");
        Check.that(result.err.contains(message), what + ": says \"" + message + "\"");
        // Only a wrong command line (status 2) points to the help.
        boolean hint = status == 2;
        Check.that(result.err.endsWith("See run.sh --help.\n") == hint && result.err.lines().count() == (hint ? 2 : 1),
                what + (hint ? ": one line of error, then where the help is" : ": one line of error alone"));
        Check.that(!result.err.contains("Exception") && !result.err.contains("\tat "), what + ": no stack trace");
        Check.that(Arrays.equals(before, controller.exportSettings()), what + ": the settings are unchanged");
    }

    /**
     * The settings stay the same over a whole one-second step of the controller (its operating
     * seconds counted twice), however slowly a busy machine runs it.
     */
    static boolean settingsAtRest() {
        byte[] before = controller.exportSettings();
        int seconds = get("Betriebssekunden");
        Check.eventually(3000, () -> get("Betriebssekunden") >= seconds + 2);
        return get("Wmz_NeuerWmzTypeWmz_Name") != 0 && Arrays.equals(before, controller.exportSettings());
    }

    static int get(String name) {
        return controller.getValues(new int[] {names.byName(name).id})[0];
    }

    public static void main(String[] args) throws Exception {
        System.load(Check.library());
        data = TestFiles.freshDataDirectory();
        if (args.length > 0 && args[0].equals("held")) {
            held();
            Check.finish();
        }
        controller = new Controller(HostSettings.defaults().withDataDirectory(data));
        Check.equal(0, controller.nativeRun(), "the controller starts");
        names = ValueNames.load();
        // The control steps' first pass (after the start returns) fills the groups' page and name
        // settings; a refusal compares the settings before and after it, so that pass is awaited.
        Check.that(Check.eventually(30_000, HostCommandsTest::settingsAtRest), "the controller's first pass ran");
        if (args.length > 0 && args[0].equals("saves")) {
            saves();
        } else {
            reading();
            refusals();
            imports();
            commandLine();
            terms();
        }
        Check.finish();
    }

    /** A host run to its end: its output, after its status was checked. */
    static String hostRun(String what, String... options) throws Exception {
        List<String> command = Check.hostCommand("--data", data.toString(), "--article", "1");
        command.addAll(List.of(options));
        Process child = new ProcessBuilder(command).redirectErrorStream(true).start();
        String output = new String(child.getInputStream().readAllBytes(), StandardCharsets.UTF_8);
        System.out.print(output);
        Check.that(child.waitFor(120, java.util.concurrent.TimeUnit.SECONDS) && child.exitValue() == 0, what);
        return output;
    }

    /**
     * What the commands read follows the plant (two collector fields and three stores, set up by a
     * host run), as the menus show it: on the command line, which runs the controller's first
     * second as fast as it takes its ticks, and on a controller whose time is held, where the
     * commands run its time themselves until it has set its plant up, and no further.
     */
    static void held() throws Exception {
        hostRun("the plant is set up", "--set", "Solar_SystemId=2-3-1", "--set", "InbetriebnahmeAbgeschlossen=Ja");
        String[][] cases = {
            // command, its argument, a line it prints
            {"--list", "Solar_Sp3_Vorrang", "Solar_Sp3_Vorrang                        i8          setting   1 .. 3"},
            {"--list", "Solar_Wf1_Anstiegsfunktion_KollektorNr", "setting   0 .. 2"},
            {"--get", "Solar_Relais1_Funktion", "Solar_Relais1_Funktion = Kol.-Pumpe 1   [raw 258]"},
            {"--get", "Solar_Relais3_Funktion", "Solar_Relais3_Funktion = 2WV Speicher 1   [raw 263]"},
        };
        List<String> all = new ArrayList<>();
        for (String[] command : cases) {
            all.addAll(List.of(command[0], command[1]));
        }
        String line = hostRun("the command line reads the plant", all.toArray(new String[0]));
        for (String[] command : cases) {
            Check.that(line.contains(command[2]), "the command line's " + command[0] + " " + command[1]
                    + " follows the plant: " + command[2]);
        }
        controller = new Controller(HostSettings.defaults().withDataDirectory(data).withArticleNumber(1));
        controller.setSpeed(0);
        Check.equal(0, controller.nativeRun(), "the controller starts, its time held");
        names = ValueNames.load();
        Check.equal(0, controller.nativeIsPlantKnown(), "no second has run: the plant is not set up yet");
        long before = controller.getControllerNanos();
        for (String[] command : cases) {
            Result result = run(command[0], command[1]);
            Check.that(result.status == 0 && result.out.contains(command[2]),
                    "held: " + command[0] + " " + command[1] + " follows the plant: " + command[2]);
        }
        Check.equal(1, controller.nativeIsPlantKnown(), "the commands ran the time to the plant");
        long ran = controller.getControllerNanos() - before;
        Check.that(ran >= 1_000_000_000L && ran < 1_100_000_000L,
                "the time ran to the first second's control steps and no further (" + ran / 1_000_000 + " ms)");
    }

    static void reading() throws InterruptedException {
        Result get = run("--get", "Bedienercode", "--get", "heizung_heizkreis3_tsommernacht");
        Check.equal(0, get.status, "--get ends with 0");
        Check.that(get.out.contains("Bedienercode = 0000   [raw 0]"), "--get prints the text and the raw number");
        Check.that(get.out.contains("Heizung_Heizkreis3_TSommerNacht = 14.0 \u00b0C   [raw 140]"),
                "a name in another case is found, and a temperature prints in its unit");
        Result unknown = run("--get", "Sensor_Regler_S1_Wret");
        Check.equal(2, unknown.status, "an unknown name ends with 2");
        Check.that(unknown.err.contains("did you mean Sensor_Regler_S1_Wert"), "and suggests the closest names");
        Result list = run("--list", "sensor_regler_s1?_type");
        Check.equal(0, list.status, "--list with a glob ends with 0");
        Check.that(list.out.contains("6 values") && list.out.contains("Sensor_Regler_S15_Type"),
                "the glob matches S10 to S15, any case");
        Check.that(list.out.lines().anyMatch(l -> l.contains("Bedienercode")) == false, "and nothing else");
        Result part = run("--list", "Bedienercode");
        Check.that(part.out.lines().anyMatch(l -> l.matches("\\s+71\\s+Bedienercode\\s+i16\\s+setting\\s+0000 \\.\\. 9999")),
                "--list gives id, name, type, where it is kept and the range in the value's text");
        // Every setting in its unit: the collector maxima in degrees, flows kept in 0.1 l/min with
        // their tenth, pressure thresholds to 0.1 bar and whole psi.
        Result units = run("--get", "Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_C", "--get",
                "Solar_Wf1_Bereitschaft_TKolMax_C", "--get", "Anlage_Wf1_Funktionsblock_VolumenstromEin_LpMin",
                "--list", "Wmz1_Durchfluss_LpMin", "--list", "Solar_Wf1_Druckueberwachung_Ueberdruck_pEin_*");
        Check.that(units.out.contains("Solar_Urlaubsfunktion_Kollektorkuehlung_TKolMax_C = 100.0 \u00b0C   [raw 1000]")
                && units.out.contains("Solar_Wf1_Bereitschaft_TKolMax_C = 100.0 \u00b0C   [raw 1000]"),
                "the collector maxima print in degrees");
        Check.that(units.out.contains("Anlage_Wf1_Funktionsblock_VolumenstromEin_LpMin = 8.0 l/min   [raw 80]"),
                "a flow prints its tenth");
        Check.that(units.out.contains("1.0 l/min .. 500.0 l/min"), "a heat meter's flow lists 1.0 .. 500.0 l/min");
        Check.that(units.out.contains("5.1 bar .. 10.0 bar in steps of 0.1 bar")
                && units.out.contains("74 psi .. 145 psi in steps of 1 psi"),
                "pressure thresholds list one decimal of bar and none of psi");
        Result none = run("--list", "NoSuchValueAtAll");
        Check.equal(2, none.status, "a pattern that matches nothing ends with 2");
    }

    static void refusals() throws InterruptedException {
        refused(3, "above its maximum; Bedienercode takes 0000 .. 9999", "--set", "Bedienercode=99999");
        refused(3, "below its minimum", "--set", "Bedienercode=-1");
        // The default article has the variant presets 1 to 9, 21 and 22, not 10 and 11.
        refused(3, "9999 for Schema: this device has no such preset; it offers 0 .. 9, 21 .. 22", "--set",
                "Schema=9999");
        refused(3, "10 for Schema: this device has no such preset; it offers 0 .. 9, 21 .. 22", "--set", "Schema=10");
        // The operator codes: seven, each 1 .. 9999 and each once.
        refused(2, "--operator-codes 1,2: needs seven codes separated by commas", "--operator-codes", "1,2");
        refused(2, "code 2 is given twice", "--operator-codes", "1,2,2,4,5,6,7");
        refused(2, "needs a whole number from 1 to 9999", "--operator-codes", "1,2,3,4,5,6,0");
        refused(3, "\"300\" is none of the choices of Language: Deutsch, English,", "--set", "Language=300");
        refused(3, "above its maximum; Language takes Deutsch .. ", "--set", "Language=raw:300");
        refused(3, "Sensor_Regler_S1_Nr cannot be set: it is computed", "--set", "Sensor_Regler_S1_Nr=1");
        refused(3, "Sensor_Regler_S16 cannot be set: it is a group", "--set", "Sensor_Regler_S16=1");
        refused(3, "PowerSelector cannot be set: it is a constant", "--set", "PowerSelector=1");
        refused(3, "cannot read \"many\" as a value of Bedienercode", "--set", "Bedienercode=many");
        refused(3, "it has one decimal", "--set", "Heizung_Heizkreis3_TSommerNacht=20.55");
        refused(3, "the unit is \u00b0C, not bar", "--set", "Heizung_Heizkreis3_TSommerNacht=20 bar");
        refused(2, "--set Bedienercode: needs NAME=VALUE", "--set", "Bedienercode");
        refused(2, "is a block of bytes", "--set", "Netzwerk_MacAdresse=1");
        refused(3, "it is a unit alias", "--set-raw", "Sensor_Regler_S1_Wert=200");
        refused(3, "it does not fit the value's width", "--set-raw", "Bedienercode=99999");
        refused(2, "not a number: 12x", "--set-raw", "Bedienercode=12x");

        // A volatile value is set and said not to be stored; nothing waits for a save.
        Result status = run("--set", "Sensor_Regler_S1_Status=raw:1");
        Check.equal(0, status.status, "a volatile value is set");
        Check.that(status.out.contains("not stored, it lasts until the next start"), "and says it is not stored");
        Check.that(!status.out.contains("Saving"), "nothing is saved for it");
        Result time = run("--set", "Systemzeit=12:30");
        Check.that(time.status == 0 && time.out.contains("Systemzeit = 12:30   [raw 750]"),
                "a time of day is given as it prints");
    }

    static void imports() throws Exception {
        byte[] whole = controller.exportSettings();
        Path wholeFile = data.resolve("whole.set");
        Files.write(wholeFile, whole);
        Files.write(data.resolve("cut.set"), Arrays.copyOf(whole, 5120));
        Files.write(data.resolve("odd.set"), Arrays.copyOf(whole, whole.length - 100));
        byte[] twice = Arrays.copyOf(whole, whole.length * 2);
        System.arraycopy(whole, 0, twice, whole.length, whole.length);
        Files.write(data.resolve("twice.set"), twice);
        Files.write(data.resolve("text.set"), "Bedienercode=1234\n".repeat(100).getBytes(StandardCharsets.UTF_8));
        Files.write(data.resolve("empty.set"), new byte[0]);
        String dir = data.toString() + "/";

        refused(3, "cut.set: not a whole settings file: it holds ", "--import", dir + "cut.set");
        refused(3, "its last settings buffer is cut after 412 of 512 bytes", "--import", dir + "odd.set");
        refused(3, "settings are in it more than once", "--import", dir + "twice.set");
        refused(3, "text.set: not a settings file: its settings buffer 1 of", "--import", dir + "text.set");
        refused(3, "is empty", "--import", dir + "empty.set");
        refused(4, "missing.set: cannot read " + dir + "missing.set: no such file", "--import", dir + "missing.set");
        refused(4, "cannot write", "--export", dir + "empty.set/inside.set");

        // A file larger than a settings file can be is refused by its size, or by a bounded read.
        try (java.io.RandomAccessFile huge = new java.io.RandomAccessFile(data.resolve("huge.set").toFile(), "rw")) {
            huge.setLength(600L << 20);
        }
        long start = System.nanoTime();
        refused(4, "huge.set: the file is larger than a settings file can be (629145600 bytes", "--import",
                dir + "huge.set");
        refused(4, "/dev/zero: the file is larger than a settings file can be (more than", "--import", "/dev/zero");
        Check.that(System.nanoTime() - start < 120_000_000_000L, "both refused without reading them whole");
        Files.delete(data.resolve("huge.set"));

        // Values are checked as --set checks them: one out of its range, one too wide for its 16 bits.
        int language = names.byName("Language").id;
        int[] before = controller.getValues(new int[] {language});
        controller.setValues(new int[] {language}, new int[] {99});
        byte[] wrong = controller.exportSettings();
        controller.setValues(new int[] {language}, before);
        Files.write(data.resolve("wrong.set"), wrong);
        refused(3, "wrong.set: a setting in it is refused: Language 99 (above its maximum; "
                + "it takes Deutsch .. ", "--import", dir + "wrong.set");
        byte[] wide = Arrays.copyOf(wrong, wrong.length + 512);
        Arrays.fill(wide, wrong.length, wide.length, (byte) 0xFF);
        byte[] chunk = {0, 0, 1, 0, 3, 0, 0, 0, (byte) 0xBF, 0x1A, 0x1D, (byte) 0xBE, (byte) 0xFD, (byte) 0xD9, 0x1A, 0,
            1, 0x11, 0x70};
        int crc = crc16(chunk, 6);
        chunk[6] = (byte) crc;
        chunk[7] = (byte) (crc >> 8);
        System.arraycopy(chunk, 0, wide, wrong.length, chunk.length);
        Files.write(data.resolve("wide.set"), wide);
        // (Rc1_Bestueckung1 is in it twice: a whole import refuses it for that already.)
        refused(3, "wide.set: 2 settings in it are refused: Language 99 (above its maximum; "
                + "it takes Deutsch .. ", "--import", dir + "wide.set", "--partial");
        refused(3, "Rc1_Bestueckung1 70000 (it does not fit the value's width)", "--import", dir + "wide.set",
                "--partial");
        Result export = run("--export", dir + "again.set");
        Check.equal(0, export.status, "--export ends with 0");
        Check.that(export.out.matches("(?s)Exported \\d{4,} settings \\(\\d+ bytes, \\d+ settings buffers\\) to .*"),
                "--export says how many settings it wrote");
    }

    static void commandLine() throws InterruptedException {
        refused(2, "unknown option --bogus", "--bogus");
        refused(2, "--uart-port 70000: needs a whole number from 1 to 65534", "--uart-port", "70000");
        refused(2, "--uart-port abc: needs a whole number", "--uart-port", "abc");
        refused(2, "--uart 4000: needs N=PORT", "--uart", "4000");
        refused(2, "--uart 10=4000: needs a whole number from 0 to 9", "--uart", "10=4000");
        refused(2, "--uart 1=70000: needs a whole number from 0 to 65535", "--uart=1=70000");
        refused(2, "--data needs a directory", "--data");
        refused(2, "--partial goes with --import", "--partial");
        refused(2, "--headless takes no value", "--headless=yes");
        String notChain = data.resolve("presets.txt").toString();
        try {
            Files.write(Paths.get(notChain), "preset 1000\n  Schema = 1\n".getBytes(StandardCharsets.US_ASCII));
        } catch (java.io.IOException e) {
            throw new java.io.UncheckedIOException(e);
        }
        // (status, what it says, the command line): what is missing is named; a file the controller
        // cannot use is refused, not a wrong command line; the options that act only on a host that
        // runs on are refused beside the value options, all alike.
        Object[][] cases = {
            {2, "--input S1 = : no value given; S1 takes ohms (1077.9) or a temperature (20.5C)",
                new String[] {"--input", "S1 = "}},
            {2, "--input Ga1=: no value given; Ga1 takes volts (2.5V)", new String[] {"--input", "Ga1="}},
            {2, "--input  = 5: no input named before \"=\"; the inputs are S1 to S10", new String[] {"--input", " = 5"}},
            {2, "--set  = 5: no value named before \"=\" (--list PATTERN lists the names)",
                new String[] {"--set", " = 5"}},
            {2, "--set-raw =5: no value named before \"=\"", new String[] {"--set-raw", "=5"}},
            {2, "--get  : no value's name or id given (--list PATTERN lists the names)", new String[] {"--get", " "}},
            {2, "--get :1: no value's name or id given", new String[] {"--get", ":1"}},
            {3, "--input S1=2000k: S1 takes 0 to 1000 k\u03a9, not 2000k", new String[] {"--input", "S1=2000k"}},
            {2, "Error: --uart, --rpc and --speed have no effect with --get: the value options run the controller for"
                + " their values alone and end", new String[] {"--uart", "0=4000", "--rpc", "--speed", "5", "--get",
                    "Language"}},
            {2, "Error: --png has no effect with --get", new String[] {"--png", data.resolve("shot.png").toString(),
                "--get", "Language"}},
            {2, "Error: --speed has no effect with --set", new String[] {"--speed", "0", "--headless", "--no-frames",
                "--set", "Language=English"}},
            {2, "Error: --uart-port and --rpc-allow have no effect with --export", new String[] {"--uart-port", "4000",
                "--rpc-allow", "all", "--export", data.resolve("x.set").toString()}},
            {3, "--config " + notChain + ": not a configuration the controller can use: the record at byte 0 is no"
                + " configuration record", new String[] {"--config", notChain, "--get", "Language"}},
            {3, "--config-blob customization-id=" + notChain + ": " + notChain + " holds 25 bytes, more than the 4"
                + " the controller takes", new String[] {"--config-blob", "customization-id=" + notChain}},
        };
        for (Object[] c : cases) {
            refused((Integer) c[0], (String) c[1], (String[]) c[2]);
        }
        Check.that(!Files.exists(data.resolve("shot.png")) && !Files.exists(data.resolve("x.set")),
                "a refused command line writes nothing");
        Check.that(MainAccess.userPath("mine.set").equals(Paths.get(System.getProperty("user.dir"), "mine.set")),
                "a relative path is the user's: from the directory the host was started in");
    }

    static void terms() {
        // A frame of the display's size with a pattern: the controller draws none yet.
        Display shown = controller.getComponent(Display.class);
        byte[] pattern = new byte[shown.getWidth() * shown.getHeight() / 8];
        for (int i = 0; i < pattern.length; i++) {
            pattern[i] = (byte) (i % 4 == 0 ? 0xFF : i % 4 == 1 ? 0x0F : 0x00);
        }
        Display display = new Display(2, shown.getWidth(), shown.getHeight(), pattern);
        for (boolean ascii : new boolean[] {false, true}) {
            String frame = FrameText.render(display, display.getFrame(), ascii);
            Check.that(frame.lines().allMatch(l -> l.codePointCount(0, l.length()) <= 80),
                    "the frame fits 80 columns" + (ascii ? " in ASCII" : ""));
            Check.equal(display.getHeight() / 2 + 2, frame.lines().count(), "two pixel rows a line");
            Check.that(!ascii || frame.chars().allMatch(c -> c < 128), "--ascii uses ASCII only");
            String inside = frame.lines().skip(1).limit(display.getHeight() / 2)
                    .map(l -> l.substring(1, l.length() - 1)).reduce("", String::concat);
            long lit = inside.chars().filter(c -> c != ' ').count();
            Check.that(lit > inside.length() / 3 && lit < inside.length(), "the pattern shows, in "
                    + (ascii ? "ASCII" : "quadrant blocks"));
        }
        String corner = FrameText.render(new Display(2, 4, 2, new byte[] {1, 0, 0, 2}), new byte[] {1, 0, 0, 2}, false);
        Check.that(corner.contains("\u2502\u2598\u2597\u2502"), "each character is a square of 2 x 2 pixels: " + corner);
        Check.that(IoTerms.ledText(0x0000F000).equals("LED green"), "LED patterns in words: green");
        Check.that(IoTerms.ledText(0x00000003).equals("LED red blinking"), "red blinking");
        Check.that(IoTerms.ledText(0).equals("LED off"), "off");

        IoTerms terms = new IoTerms(controller, names);
        Input input = controller.getComponent(Input.class);
        Check.that(IoTerms.inputName(0).equals("S1") && IoTerms.inputName(9).equals("S10")
                && IoTerms.inputName(14).equals("IMP"), "inputs by the controller's names");
        for (int channel = 0; channel < input.getChannelCount(); channel++) {
            Check.equal(input.getMainKind(channel), IoTerms.channelKind(channel), "--input checks "
                    + IoTerms.inputName(channel) + " before the start by the kind the controller reads it as");
        }
        Check.equal(3, get("Sensor_Regler_S1_Type"), "S1 is a Pt1000 input");
        String set = terms.setInput(input, 0, "45.0C");
        int milliohm = input.getInputValueForType(0, 0x20);
        Check.equal(controller.nativeSensorResistance(3, 450), milliohm, "a temperature becomes the resistance: " + set);
        Check.that(milliohm > 1170000 && milliohm < 1180000, "a Pt1000 at 45 degC has about 1175 ohm");
        Check.that(Check.eventually(5000, () -> terms.reading(0).startsWith("45.0 \u00b0C")),
                "and the controller reads 45.0 degC from it: " + terms.reading(0));
        terms.setInput(input, 0, "1000");
        Check.equal(1000000, input.getInputValueForType(0, 0x20), "ohms are taken as they are");
        boolean refused = false;
        try {
            terms.setInput(input, 0, "warm");
        } catch (IllegalArgumentException e) {
            refused = e.getMessage().contains("S1 takes ohms");
        }
        Check.that(refused, "a text that is no quantity is refused with what the input takes");
        refused = false;
        try {
            terms.setInput(input, 10, "20C");
        } catch (IllegalArgumentException e) {
            refused = true;
        }
        Check.that(refused, "a voltage input takes no temperature");
        inputUnits(terms, input);
        Output output = controller.getComponent(Output.class);
        String relay = terms.outputText(output, 1);
        Check.that(relay.startsWith("relay R2 "), "outputs by the controller's names: " + relay);
        String signal = terms.outputText(output, 7);
        Check.that(signal.startsWith("output A ("), "signal outputs with their kind: " + signal);
    }

    /**
     * Every unit the host prints an input's value in is taken back, with or without a blank, and
     * the short forms beside them; a value outside the input's range is refused as such, a unit
     * the input does not take as mistyped.
     */
    static void inputUnits(IoTerms terms, Input input) {
        int warm = controller.nativeSensorResistance(3, 450);
        // (channel, text, the raw value it sets): S1 a Pt1000 input, Ga2 a voltage input, IMP a level.
        Object[][] taken = {
            {0, "1309.1 \u03a9", 1309100}, {0, "1309.1 Ohm", 1309100}, {0, "1309.1ohm", 1309100},
            {0, "1309.1 \u2126", 1309100}, {0, "1309,1", 1309100}, {0, "1.2k", 1200000}, {0, "1.2 k\u03a9", 1200000},
            {0, "1.2KOhm", 1200000}, {0, "1000k", 1000000000}, {0, "0", 0},
            {0, "45.0 \u00b0C", warm}, {0, "45degC", warm}, {0, "45 deg C", warm}, {0, "45C", warm},
            {0, "113 \u00b0F", warm}, {0, "113degF", warm},
            {10, "2.500 V", 2500000}, {10, "2500mV", 2500000}, {10, "2.5", 2500000}, {10, "10 v", 10000000},
            {14, "on", 1}, {14, "OFF", 0},
        };
        for (Object[] c : taken) {
            int channel = (Integer) c[0];
            String text = (String) c[1];
            String set;
            // A value no case sets: a text not taken leaves it.
            input.setInputValue(channel, IoTerms.channelKind(channel), 7);
            try {
                set = terms.setInput(input, channel, text);
            } catch (IllegalArgumentException e) {
                set = "refused: " + e.getMessage();
            }
            Check.equal((Integer) c[2], input.getInputValueForType(channel, IoTerms.channelKind(channel)),
                    IoTerms.inputName(channel) + " takes \"" + text + "\" (" + set + ")");
        }
        // (channel, text, refused for its range rather than mistyped, what the message says).
        Object[][] notTaken = {
            {0, "2000k", true, "S1 takes 0 to 1000 k\u03a9, not 2000k"},
            {0, "-1 Ohm", true, "S1 takes 0 to 1000 k\u03a9"},
            {10, "11 V", true, "Ga2 takes 0 to 10 V, not 11 V"},
            {0, "300 K", false, "S1 takes ohms (1077.9) or a temperature (20.5C), not 300 K"},
            {10, "2 MV", false, "Ga2 takes volts (2.5V), not 2 MV"},
            {0, "2.0 V", false, "S1 takes ohms"},
            {10, "20 degC", false, "Ga2 takes volts"},
            {0, "45 deg", false, "S1 takes ohms"},
            {0, "", false, "no value given; S1 takes ohms (1077.9) or a temperature (20.5C)"},
        };
        for (Object[] c : notTaken) {
            int channel = (Integer) c[0];
            String text = (String) c[1];
            String said = "taken";
            boolean range = false;
            try {
                terms.setInput(input, channel, text);
            } catch (IllegalArgumentException e) {
                said = e.getMessage();
                range = e instanceof IoTerms.Refused;
            }
            Check.that(said.contains((String) c[3]) && range == (Boolean) c[2], IoTerms.inputName(channel) + " \""
                    + text + "\": " + c[3] + ((Boolean) c[2] ? ", refused" : ", mistyped") + " (" + said + ")");
        }
    }

    /** CRC-16/X-25 of the first bytes, as the settings buffer's header record carries it. */
    static int crc16(byte[] bytes, int count) {
        int crc = 0xFFFF;
        for (int i = 0; i < count; i++) {
            crc ^= bytes[i] & 0xFF;
            for (int bit = 0; bit < 8; bit++) {
                crc = (crc & 1) != 0 ? (crc >>> 1) ^ 0x8408 : crc >>> 1;
            }
        }
        return ~crc & 0xFFFF;
    }

    static void saves() throws Exception {
        String language = controller.nativeFormatValue(names.byName("Language").id, 1);
        Result set = run("--set", "Bedienercode=9843", "--set", "Heizung_Heizkreis3_TSommerNacht=21.0 \u00b0C",
                "--set", "Language=" + language.toUpperCase(java.util.Locale.ROOT));
        Check.equal(0, set.status, "--set ends with 0 once saved");
        Check.that(set.out.contains("Bedienercode = 9843   [raw 9843]"), "--set prints the value as set");
        Check.that(set.out.contains("The settings are saved."), "and waits for the save");
        Check.equal(9843, get("Bedienercode"), "the operator code is set");
        Check.equal(210, get("Heizung_Heizkreis3_TSommerNacht_C"), "a temperature given with its unit");
        Check.equal(700, get("Heizung_Heizkreis3_TSommerNacht_F"), "and the other unit's copy follows");
        Check.equal(1, get("Language"), "a choice given by its text (" + language + ") in any case");
        // The unit choices as --ascii prints them (degC, degF) are taken back.
        Result ascii = run("--set", "TemperatureHysteresisSelector=degF");
        Check.equal(0, ascii.status, "a choice given as --ascii prints it is taken");
        Check.equal(1, get("TemperatureHysteresisSelector"), "degF chooses the Fahrenheit unit");
        Check.equal(0, run("--set", "TemperatureHysteresisSelector=DEGC").status, "and degC, in any case, goes back");
        Check.equal(0, get("TemperatureHysteresisSelector"), "to Celsius");

        byte[] whole = controller.exportSettings();
        String dir = data.toString() + "/";
        Files.write(data.resolve("first.set"), Arrays.copyOf(whole, 512));
        Check.that(names.byName("Heizung_Heizkreis3_TSommerNacht_C").id > 2000, "the temperature is not in chunk 1");

        controller.setValues(new int[] {names.byName("Bedienercode").id}, new int[] {7});
        Result partial = run("--import", dir + "first.set", "--partial");
        Check.equal(0, partial.status, "--import --partial of a cut file ends with 0");
        Check.that(partial.out.matches("(?s)Imported \\d+ settings from .*first.set over the current settings.*"),
                "and says what it loaded over the current settings");
        Check.equal(9843, get("Bedienercode"), "the file's settings are loaded");
        Check.equal(210, get("Heizung_Heizkreis3_TSommerNacht_C"), "the settings it lacks stay as they were");

        Files.write(data.resolve("whole.set"), whole);
        controller.setValues(new int[] {names.byName("Bedienercode").id}, new int[] {7});
        Result full = run("--import", dir + "whole.set");
        Check.equal(0, full.status, "--import of a whole file ends with 0");
        Check.that(full.out.matches("(?s)Imported \\d{4,} settings from .*whole.set\n.*"),
                "and says how many settings it loaded");
        Check.equal(9843, get("Bedienercode"), "the whole file's settings are loaded");

        // A heat meter's carry value: the total entered is carried into the meter's totals.
        Result carry = run("--set", "Wmz1_WertUebertrag=1234567", "--get", "Wmz1_Wert_Anzeige");
        Check.equal(0, carry.status, "a carry value is set");
        Check.that(carry.out.contains("Wmz1_WertUebertrag = 001234567 kWh   [raw 1234567]   (carried into the"
                + " meter's totals)") && carry.out.contains("Wmz1_Wert_Anzeige = 1 234.56 MWh"),
                "and carried into the total");
        Check.equal(1, get("Wmz1_Wert_GWh"), "one million kWh");
        Check.equal(234567000, get("Wmz1_Wert_Wh"), "and 234 567 000 Wh");

        Result noCode = run("--set", "Bedienercode=1234");
        Check.equal(3, noCode.status, "a code that is none of the operator codes is refused");
        Check.that(noCode.err.contains("1234 for Bedienercode was not kept: it is none of the operator codes, so the"
                + " controller keeps 0000"), "and the host says why: " + noCode.err);
        Check.equal(9843, get("Bedienercode"), "nothing was changed: the code stays");

        // The storage folder removed while the host runs: a set fails, and says so.
        TestFiles.deleteTree(data.resolve("storage"));
        Result gone = run("--set", "Language=" + language);
        Check.equal(1, gone.status, "a set whose storage files are gone ends with 1");
        Check.that(!gone.out.contains("The settings are saved."), "no false success");
        Check.that(gone.err.contains("Error: the settings were not saved: settings block 1 could not be written to "
                + "storage area 1")
                && gone.err.contains("the file was removed while the host runs"), "the failed save says why");
    }
}
