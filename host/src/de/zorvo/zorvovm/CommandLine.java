package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.HostSettings;

import java.io.PrintStream;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;

/**
 * The host's command line: its options, each parsed and checked as far as the words alone tell,
 * and the usage text that --help prints.
 */
final class CommandLine {
    private CommandLine() {}

    /** The highest first TCP port of the serial ports: port 1 listens on the next one. */
    private static final int MAX_UART_PORT = 65534;
    /** The highest TCP port. */
    private static final int MAX_TCP_PORT = 65535;

    /** The command line, parsed. */
    static final class Options {
        boolean headless;
        boolean ascii;
        boolean partial;
        boolean help;
        /** The option whose help was asked for (--set --help), or null for the whole help. */
        String helpOf;
        HostSettings settings = HostSettings.defaults();
        /** --article was given (else the data directory's kept article, or the default). */
        boolean articleGiven;
        /** Value and settings commands: run once the controller started, then the host ends. */
        final List<ValueCommand> commands = new ArrayList<>();
        /** Where the display goes as a PNG image when the host ends, or null. */
        Path png;
        /** --png's file and --data's directory as typed (null where not given): a refusal quotes them so. */
        String pngGiven;
        String dataGiven;
        /** The operator codes handed to the controller, or null for its built-in defaults. */
        byte[] operatorCodes;
        /** The headless console prints the display's frames (--no-frames: it does not). */
        boolean frames = true;
        /** Configuration blobs from the user's files, by blob id. */
        final Map<Integer, ConfigurationFiles.Blob> configuration = new LinkedHashMap<>();
        /** How many times faster than the PC's the controller's time runs; 0 holds it. */
        int speed = 1;
        /** Inputs set at the start, NAME=VALUE each. */
        final List<String> inputs = new ArrayList<>();
        /** The serial port of the remote procedure server, or -1 when it stays closed. */
        int rpcPort = -1;
        /** What a peer of the remote procedure server may change (RemoteAccess). */
        int rpcAllowed = RemoteAccess.DEFAULT;
    }

    /** The longest --storage-limit: ten minutes. */
    private static final int MAX_STORAGE_LIMIT = 600;

    /** The highest --speed: beyond it no machine keeps up (see the README). */
    static final int MAX_SPEED = 100_000;

    /** The configuration blob of the operator codes. */
    static final int OPERATOR_CODES_BLOB = 0x3B6C9D21;

    /**
     * Seven operator codes (level 1; level 2 three; level 3 two; level 4), each 1 to 9999 and
     * each once, as the controller's blob: signed 16-bit little-endian codes in that order.
     */
    static byte[] operatorCodes(String text) {
        String[] parts = text.split(",", -1);
        if (parts.length != 7) {
            throw new UserError(ExitStatus.USAGE, "needs seven codes separated by commas");
        }
        byte[] blob = new byte[14];
        java.util.Set<Integer> seen = new java.util.HashSet<>();
        for (int i = 0; i < 7; i++) {
            int code = number(parts[i].trim(), 1, 9999);
            if (!seen.add(code)) {
                throw new UserError(ExitStatus.USAGE, "code " + code + " is given twice");
            }
            blob[2 * i] = (byte) code;
            blob[2 * i + 1] = (byte) (code >> 8);
        }
        return blob;
    }

    /** Keeps a configuration blob for the controller; each blob once. */
    private static void configure(Options options, ConfigurationFiles.Blob blob) {
        if (options.configuration.putIfAbsent(blob.id, blob) != null) {
            throw new UserError(ExitStatus.USAGE, "that configuration is given twice");
        }
    }

    static final class Option {
        final String argument;
        /** What the argument is, in words, for the option given without it. */
        final String needs;
        final boolean optionalArgument;
        /** Its name in the table ("-h" is "--help"). */
        String name;
        /**
         * What it sets acts only on a host that runs on, with its window or console: the value
         * options end before it would.
         */
        boolean runsOn;
        /** A value command's kind, or null: it takes one argument, and a second word is told as such. */
        ValueCommand.Kind command;

        Option(String argument, String needs, boolean optionalArgument) {
            this.argument = argument;
            this.needs = needs;
            this.optionalArgument = optionalArgument;
        }

        Option() {
            this(null, null, false);
        }

        Option runsOn() {
            runsOn = true;
            return this;
        }
    }

    /** The options whose argument names a file (or a directory). */
    private static final java.util.Set<String> FILE_OPTIONS = java.util.Set.of("--data", "--png", "--config",
            "--config-blob", ValueCommand.Kind.EXPORT.option, ValueCommand.Kind.IMPORT.option);

    /** The options by name: one entry each, in the order --help lists them. */
    static final Map<String, Option> OPTIONS = new LinkedHashMap<>();

    static {
        add("--headless", new Option());
        add("--ascii", new Option());
        add("--no-frames", new Option());
        add("--data", new Option("DIR", "a directory", false));
        add("--article", new Option("NUMBER", "an article number", false));
        add("--uart-port", new Option("PORT", "a TCP port number", false).runsOn());
        add("--uart", new Option("N=PORT", "a serial port and its TCP port, as in --uart 0=4000", false).runsOn());
        add("--rpc", new Option("N", null, true).runsOn());
        add("--rpc-allow", new Option("LIST", "a list of method groups, as in --rpc-allow values,reset", false).runsOn());
        add("--png", new Option("FILE", "a file name", false).runsOn());
        add("--speed", new Option("N", "a number", false).runsOn());
        add("--input", new Option("NAME=VALUE", "an input and its value, as in --input S1=45C", false));
        add("--operator-codes", new Option("CODES", "seven operator codes separated by commas", false));
        add("--config", new Option("FILE", "a configuration file (a chain of records)", false));
        add("--config-blob", new Option("NAME=FILE", "a blob's name and its file, as in --config-blob customization-id=id.bin", false));
        for (ValueCommand.Kind kind : ValueCommand.Kind.values()) {
            Option option = new Option(kind.argument, kind.needs, kind == ValueCommand.Kind.LIST);
            option.command = kind;
            add(kind.option, option);
        }
        add("--storage-limit", new Option("SECONDS", "a number of seconds", false));
        add("--partial", new Option());
        add("--help", new Option());
        OPTIONS.put("-h", OPTIONS.get("--help"));
    }

    private static void add(String name, Option option) {
        option.name = name;
        OPTIONS.put(name, option);
    }

    /**
     * What an option does with its argument (null for an option without one): one switch, not a
     * lambda an option, as linking each cost every start a quarter of a millisecond.
     */
    private static void apply(Option option, Options o, String a) {
        if (option.command != null) {
            o.commands.add(new ValueCommand(option.command, a == null ? "" : a));
            return;
        }
        switch (option.name) {
            case "--headless":
                o.headless = true;
                break;
            case "--ascii":
                o.ascii = true;
                break;
            case "--no-frames":
                o.frames = false;
                break;
            case "--data":
                o.settings = o.settings.withDataDirectory(dataPath(a));
                o.dataGiven = a;
                break;
            case "--article":
                o.settings = o.settings.withArticleNumber(number(a, 1, Integer.MAX_VALUE));
                o.articleGiven = true;
                break;
            case "--uart-port":
                o.settings = o.settings.withUartPortBase(number(a, 1, MAX_UART_PORT));
                break;
            case "--uart":
                o.settings = uartTcpPort(o.settings, a);
                break;
            case "--rpc":
                o.rpcPort = RemoteAccess.port(a);
                break;
            case "--rpc-allow":
                o.rpcAllowed = RemoteAccess.parse(a);
                break;
            case "--png":
                o.png = UserFiles.userPath(a);
                o.pngGiven = a;
                break;
            case "--speed":
                o.speed = number(a, 0, MAX_SPEED);
                break;
            case "--input":
                o.inputs.add(inputArgument(a));
                break;
            case "--operator-codes":
                o.operatorCodes = operatorCodes(a);
                break;
            case "--config":
                configure(o, ConfigurationFiles.recordChain(UserFiles.userPath(a)));
                break;
            case "--config-blob":
                configure(o, ConfigurationFiles.namedBlob(a));
                break;
            case "--storage-limit":
                FileWatch.setLimit(number(a, 1, MAX_STORAGE_LIMIT));
                break;
            case "--partial":
                o.partial = true;
                break;
            case "--help":
                o.help = true;
                break;
            default:
                throw new IllegalStateException("the option " + option.name + " does nothing");
        }
    }

    /**
     * NAME=VALUE of --input, checked before anything starts: the name, and the value by the kind
     * the input is read as (a mistyped one is a wrong command line, one outside the input's range
     * refused). Only a temperature's curve waits for the controller.
     */
    private static String inputArgument(String text) {
        int equals = text.indexOf('=');
        if (equals < 0) {
            throw new UserError(ExitStatus.USAGE, "needs NAME=VALUE (S1=45C, Ga1=2.0V, IMP=on)");
        }
        String name = text.substring(0, equals).trim();
        int channel = IoTerms.inputChannel(name, IoTerms.inputChannels());
        if (channel < 0) {
            throw new UserError(ExitStatus.USAGE, (name.isEmpty() ? "no input named before \"=\"" : "no input " + name)
                    + "; the inputs are S1 to S10, Ga1, Ga1.2, Ga2, Ga2.2 and IMP");
        }
        try {
            IoTerms.checkInput(channel, text.substring(equals + 1));
        } catch (IllegalArgumentException e) {
            throw IoTerms.userError(e);
        }
        return text;
    }

    private static boolean isHelp(String word) {
        return word.equals("--help") || word.equals("-h");
    }

    /** Whether the word is one of the host's options, alone or with its =VALUE. */
    private static boolean isOption(String word) {
        int equals = word.indexOf('=');
        return OPTIONS.containsKey(equals > 0 ? word.substring(0, equals) : word);
    }

    static Options parse(String[] args) {
        return parse(args, new String[args.length]);
    }

    /**
     * The command line, parsed; {@code notUtf8} holds, by argument, how one that is not UTF-8
     * text reads with its other bytes escaped (null for UTF-8 text).
     */
    static Options parse(String[] args, String[] notUtf8) {
        Options options = new Options();
        java.util.Set<String> runningOn = new java.util.LinkedHashSet<>();
        for (int i = 0; i < args.length; i++) {
            String arg = args[i];
            String inline = null;
            int equals = arg.indexOf('=');
            if (arg.startsWith("--") && equals > 0 && OPTIONS.containsKey(arg.substring(0, equals))) {
                inline = arg.substring(equals + 1);
                arg = arg.substring(0, equals);
            }
            Option option = OPTIONS.get(arg);
            if (option == null) {
                throw unknownOption(arg);
            }
            String argument = inline;
            if (argument == null && i + 1 < args.length && isHelp(args[i + 1])) {
                // The help right after an option (in its argument's place, if it takes one) asks for
                // that option's help: --set --help, --headless --help.
                options.help = true;
                options.helpOf = option.name;
                i++;
                continue;
            }
            if (option.argument != null && argument == null) {
                // An option in its place means the argument was left out ("--data --get X" would
                // take --get as the directory and then call X an unknown option).
                boolean present = i + 1 < args.length && !(option.optionalArgument && args[i + 1].startsWith("--"))
                        && !isOption(args[i + 1]);
                if (present) {
                    argument = args[++i];
                } else if (!option.optionalArgument) {
                    throw new UserError(ExitStatus.USAGE, arg + " needs " + option.needs);
                }
            } else if (option.argument == null && argument != null) {
                throw new UserError(ExitStatus.USAGE, arg + " takes no value");
            }
            String escaped = argument == null ? null : notUtf8[i];
            if (escaped != null && FILE_OPTIONS.contains(arg)) {
                // Its other bytes became U+FFFD: it would name another file.
                throw new UserError(ExitStatus.FILE, arg + " " + (inline != null ? escaped.substring(arg.length() + 1)
                        : escaped) + ": the name holds bytes that are not UTF-8, which the host cannot use as a file"
                        + " name; rename the file or give another name");
            }
            try {
                apply(option, options, argument);
            } catch (UserError e) {
                throw new UserError(e.status, arg + " " + (argument != null && argument.isEmpty() ? "\"\"" : argument)
                        + ": " + e.getMessage());
            }
            if (option.runsOn) {
                runningOn.add(arg);
            }
            if (option.command != null && argument != null && i + 1 < args.length && !args[i + 1].startsWith("-")) {
                // A second name, not an unknown option: each value command takes one.
                throw new UserError(ExitStatus.USAGE, arg + " " + argument + " " + args[i + 1] + ": " + arg + " takes "
                        + option.command.one + "; give " + arg + " again");
            }
        }
        if (options.help) {
            // Nothing runs: how the options go together is no reason to withhold the help.
            return options;
        }
        if (!options.commands.isEmpty() && !runningOn.isEmpty()) {
            // The value commands end before a frame is drawn, a port is told or the time is run.
            List<String> named = new ArrayList<>(runningOn);
            String last = named.remove(named.size() - 1);
            throw new UserError(ExitStatus.USAGE, (named.isEmpty() ? last + " has" : String.join(", ", named) + " and "
                    + last + " have") + " no effect with " + options.commands.get(0).kind.option + ": the value options"
                    + " run the controller for their values alone and end, with no window, console, picture or"
                    + " serial port");
        }
        if (options.rpcPort >= 0 && options.settings.getUartTcpPort(options.rpcPort) < 0) {
            // Nothing could reach the server.
            throw new UserError(ExitStatus.USAGE, "--rpc: no TCP port reaches the server's serial port "
                    + options.rpcPort + "; give it one with --uart " + options.rpcPort + "=PORT (0 takes any free one)"
                    + " or --uart-port PORT, and connect tools/rpcpeer.py --port to it");
        }
        refuseSharedTcpPorts(options.settings);
        refuseTcpPortsBeyondRange(options);
        if (options.speed == 0 && !options.headless) {
            // Nothing else would run the held time.
            throw new UserError(ExitStatus.USAGE, "--speed 0 goes with the console of --headless: its commands run"
                    + " the time");
        }
        if (options.partial && options.commands.stream().noneMatch(c -> c.kind == ValueCommand.Kind.IMPORT)) {
            throw new UserError(ExitStatus.USAGE, "--partial goes with --import");
        }
        if (runningOn.contains("--rpc-allow") && options.rpcPort < 0) {
            // It would seem to let a peer in where no server is open.
            throw new UserError(ExitStatus.USAGE, "--rpc-allow goes with --rpc: without it no remote procedure server"
                    + " is open");
        }
        return options;
    }

    /**
     * The refusal of a word that is no option, with the options nearest to it (NearNames, the
     * measure of the value names; their dashes aside, which every option has), each named once
     * (--help is also -h in the table). A word's value after "=" is no part of its name.
     */
    private static UserError unknownOption(String word) {
        int equals = word.indexOf('=');
        String name = word.startsWith("-") && equals > 0 ? word.substring(0, equals) : word;
        String typed = name.replaceFirst("^-+", "");
        java.util.Set<String> bare = new java.util.LinkedHashSet<>();
        List<String> near = new ArrayList<>();
        for (Option option : new java.util.LinkedHashSet<>(OPTIONS.values())) {
            String own = option.name.substring(2);
            bare.add(own);
            if (own.equalsIgnoreCase(typed)) {
                // Its dashes or its case mistyped: that option alone.
                near.add(option.name);
            }
        }
        if (near.isEmpty()) {
            for (String close : NearNames.near(typed, bare, 3, true)) {
                near.add("--" + close);
            }
        }
        return new UserError(ExitStatus.USAGE, "unknown option " + name
                + (near.isEmpty() ? "" : "; did you mean " + String.join(", ", near) + "?"));
    }

    /** The data directory as the user wrote it; an empty name would be the current directory. */
    private static Path dataPath(String text) {
        if (text.isEmpty()) {
            throw new UserError(ExitStatus.USAGE, "an empty name is no directory (. is the one you are in)");
        }
        return UserFiles.userPath(text);
    }

    private static int number(String text, int minimum, int maximum) {
        try {
            int value = Integer.parseInt(text);
            if (value >= minimum && value <= maximum) {
                return value;
            }
        } catch (NumberFormatException e) {
            // Reported below.
        }
        throw new UserError(ExitStatus.USAGE, "needs a whole number from " + minimum + " to " + maximum);
    }

    /** {@code --uart N=PORT}: serial port N on TCP port PORT (0: any free port). */
    private static HostSettings uartTcpPort(HostSettings settings, String text) {
        int equals = text.indexOf('=');
        if (equals < 0) {
            throw new UserError(ExitStatus.USAGE, "needs N=PORT, the serial port and its TCP port");
        }
        int uart = number(text.substring(0, equals), 0, HostSettings.MAX_UART);
        if (uart >= HostSettings.BUS_PORTS && uart != RemoteAccess.PORT) {
            throw new UserError(ExitStatus.USAGE, "the controller has no serial port " + uart + ": its ports are 0 and 1"
                    + " (the device bus) and " + RemoteAccess.PORT + " (the remote procedure server's, with --rpc)");
        }
        int tcp = number(text.substring(equals + 1), 0, MAX_TCP_PORT);
        return settings.withUartTcpPort(uart, tcp);
    }

    /** The serial ports that listen on TCP when given a port: the device bus's and the server's. */
    private static final int[] TCP_SERIAL_PORTS = {0, 1, RemoteAccess.PORT};

    /** One TCP port given to two serial ports would put both on one line (the second fails to listen). */
    private static void refuseSharedTcpPorts(HostSettings settings) {
        Map<Integer, Integer> taken = new java.util.HashMap<>();
        for (int port : TCP_SERIAL_PORTS) {
            int tcp = settings.getUartTcpPort(port);
            Integer other = tcp > 0 ? taken.putIfAbsent(tcp, port) : null;
            if (other != null) {
                throw new UserError(ExitStatus.USAGE, "TCP port " + tcp + " is given to serial ports " + other + " and "
                        + port + ": each serial port needs a TCP port of its own (0 takes any free one)");
            }
        }
    }

    /**
     * With --uart-port the remote procedure server's port 4 listens 4 above the first: refused at
     * once when that is no TCP port (it failed only once ports 0 and 1 listened).
     */
    private static void refuseTcpPortsBeyondRange(Options options) {
        int base = options.settings.getUartPortBase();
        for (int port : TCP_SERIAL_PORTS) {
            boolean opens = port < HostSettings.BUS_PORTS || port == options.rpcPort;
            int tcp = options.settings.getUartTcpPort(port);
            if (opens && base > 0 && tcp > MAX_TCP_PORT) {
                throw new UserError(ExitStatus.USAGE, "--uart-port " + base + ": serial port " + port
                        + " would listen on TCP port " + tcp + ", above " + MAX_TCP_PORT + "; with --rpc the first port"
                        + " is at most " + (MAX_TCP_PORT - port));
            }
        }
    }

    /**
     * The help of one option ({@code --set --help}): its lines of the whole help, or the whole
     * help for null.
     */
    static void usage(PrintStream out, String option) {
        if (option == null) {
            usage(out);
            return;
        }
        java.io.ByteArrayOutputStream bytes = new java.io.ByteArrayOutputStream();
        try (PrintStream text = new PrintStream(bytes, true, java.nio.charset.StandardCharsets.UTF_8)) {
            usage(text);
        }
        String[] lines = bytes.toString(java.nio.charset.StandardCharsets.UTF_8).split("\n", -1);
        String continued = " ".repeat(USAGE_COLUMN);
        for (int i = 0; i < lines.length; i++) {
            if (lines[i].equals("  " + option) || lines[i].startsWith("  " + option + " ")
                    || lines[i].startsWith("  " + option + ",")) {
                out.println(lines[i]);
                for (int j = i + 1; j < lines.length && lines[j].startsWith(continued); j++) {
                    out.println(lines[j]);
                }
                break;
            }
        }
        out.println("run.sh --help lists every option, the exit statuses and the window's keys.");
    }

    /** The column where an option's words begin in the help (their later lines are indented so). */
    private static final int USAGE_COLUMN = 20;

    static void usage(PrintStream out) {
        out.println("Usage: run.sh [options]");
        out.println("Runs the controller in a window that shows its display and takes its buttons");
        out.println("from the keyboard, until the window is closed or Ctrl-C.");
        out.println();
        out.println("  --headless        print each new display frame in the terminal instead of");
        out.println("                    opening a window (also when no window can open); commands");
        out.println("                    on standard input press buttons, set inputs, read and set");
        out.println("                    values, wait for the plant and print the screen ('help');");
        out.println("                    the end of the input stops the host as Ctrl-C does");
        out.println("  --ascii           print plain ASCII: the frames, the console's lines and the");
        out.println("                    value commands' (Francais, Hauptmenue, Ohm, degC); a name");
        out.println("                    you give beyond ASCII, a file's or one a refusal quotes, is");
        out.println("                    shown escaped (caf\\xc3\\xa9.png)");
        out.println("  --no-frames       with --headless: print no display frames (the console's");
        out.println("                    'frames on' turns them on, 'frame' prints the picture once)");
        out.println("  --data DIR        data directory: storage areas, memory card, clock offset,");
        out.println("                    inputs, article (default " + HostSettings.defaultDataDirectory() + ");");
        out.println("                    its folder must exist. The first run that keeps something");
        out.println("                    makes it; value options that only read leave nothing there");
        out.println("  --article NUMBER  the device's article number (default "
                + HostSettings.DEFAULT_ARTICLE_NUMBER + "); the known ones:");
        for (String line : ARTICLES) {
            out.println("                      " + line);
        }
        out.println("                    any other number is the standard edition. A data directory");
        out.println("                    keeps the article it was set up with (by the first run");
        out.println("                    that saves there, not a read): a run without --article");
        out.println("                    takes it, another is refused. One set up before it kept");
        out.println("                    its article keeps the first --article given and");
        out.println("                    runs the default article without one");
        out.println("  --input NAME=VALUE  set an input at the start (S1=45C, S1=1077.9, Ga1=2.0V,");
        out.println("                    IMP=on); inputs are kept in the data directory");
        out.println("  --speed N         run the controller's ticks and clock N times faster (1 to "
                + MAX_SPEED + ";");
        out.println("                    as fast as the machine holds, no tick left out); 0 with");
        out.println("                    --headless: the time runs only in sleep, wait, tap and");
        out.println("                    advance, so a script runs alike on a slow machine");
        out.println("  --uart-port PORT  serial port n on TCP port PORT + n of 127.0.0.1 (ports 0, 1");
        out.println("                    and, with --rpc, 4; default: no TCP ports)");
        out.println("  --uart N=PORT     serial port N (0 and 1 the device bus, 4 the remote procedure");
        out.println("                    server's) on TCP port PORT of 127.0.0.1, 0 for any free port;");
        out.println("                    repeatable. Up to 8 peers share a port as a line");
        out.println("  --rpc [4]         open the remote procedure server on its own serial port, 4");
        out.println("                    (no other is taken), beside the device bus; it needs");
        out.println("                    --uart 4=PORT (or --uart-port) for tools/rpcpeer.py to");
        out.println("                    reach it");
        out.println("  --rpc-allow LIST  with --rpc: what its peer may change beyond reading,");
        out.println("                    comma-separated: values, storage, uart, reset, update; all");
        out.println("                    or none (default values,uart); each also needs the user");
        out.println("                    level of the peer's operator code: 1 for values, 3 for the");
        out.println("                    others. reset lets the peer restart the controller (method");
        out.println("                    16); update lets it copy an update image and restart after");
        out.println("                    it, also without reset. A restart saves what changed and");
        out.println("                    ends the host with status " + ExitStatus.RESTART + ", and run.sh starts it again");
        out.println("  --png FILE        write the display as a PNG image when the host ends");
        out.println("  --storage-limit SECONDS  how long any call into the file system may take (the");
        out.println("                    storage, the data directory's files, the card, --png,");
        out.println("                    --export; 1 to " + MAX_STORAGE_LIMIT + ", default " + FileWatch.DEFAULT_SECONDS
                + "): the host then says which and");
        out.println("                    what is lost, and ends; time it is stopped (Ctrl-Z) counts not");
        out.println("  --operator-codes CODES  the seven operator codes that open the user levels,");
        out.println("                    comma-separated: level 1, level 2 (three), level 3 (two),");
        out.println("                    level 4; each 1..9999 and once (default: the built-in codes");
        out.println("                    " + BUILT_IN_CODES + ")");
        out.println("  --config FILE     hand the controller a configuration: value presets applied");
        out.println("                    over the defaults (the base set) and offered as Schema");
        out.println("                    numbers, and version texts; FILE is a chain of configuration");
        out.println("                    records, made by tools/configrecords.py (examples/presets.bin)");
        out.println("  --config-blob NAME=FILE  another configuration blob from a file: NAME");
        out.println("                    customization-id (4 bytes) or parameterization-only (1 byte)");
        out.println();
        out.println("Most settings open in the menus only after an operator code is entered");
        out.println("(Bedienercode); the level it opens decides which lines can be changed.");
        out.println();
        out.println("Values and settings (the host starts the controller without window, runs these");
        out.println("in the order given, presets first (below), saves what was set or imported, and");
        out.println("ends):");
        out.println("  --list [PATTERN]  list value names, ids, types and ranges, and the choices of");
        out.println("                    a choice value; PATTERN is a part of the name, or a glob");
        out.println("                    of the whole name from its start (Sensor_*_Type), any case");
        out.println("  --get VALUE       print a value as the controller shows it and its raw number;");
        out.println("                    VALUE is its name (Bedienercode) or id (71); a byte block");
        out.println("                    one 4-byte word at a time (Netzwerk_MacAdresse:7)");
        out.println("  --set VALUE=X     set a value as the controller's menu does: X as --get shows");
        out.println("                    it (20.5, \"20.5 °C\", a choice's text in the current language");
        out.println("                    or English, 13.12.2026, 1d 0h, 1-1-1) or raw:N; checked");
        out.println("                    against its range; computed values and groups are refused,");
        out.println("                    a heat meter's carry value is carried into its totals");
        out.println("  --set-raw VALUE=N write the raw number N (decimal or 0x hex) unchecked and");
        out.println("                    without change routines; byte blocks a word at a time");
        out.println("                    (NAME:WORD=N)");
        out.println("  --export FILE     write the settings to FILE as 512-byte settings buffers");
        out.println("  --import FILE     load the settings of such a file over the defaults; only a");
        out.println("                    whole file is loaded");
        out.println("  --partial         with --import: load what a cut or joined file holds, over");
        out.println("                    the current settings");
        out.println("  --help, -h        print this help; after another option, that option's part");
        out.println("                    of it alone (--set --help, --headless --help)");
        out.println("Several --set, --set-raw and --import are all or nothing: every value is checked");
        out.println("first, then all are written and saved once; on a refusal nothing changes. A");
        out.println("power cut during the save can keep the values of settings block 1 without those");
        out.println("of block 2 (each block is saved whole on its own).");
        out.println("Presets first: a line runs its --import and --set Schema (which load presets)");
        out.println("before its other --set and --set-raw, so a value it prints is the value kept;");
        out.println("a line where a later command still sets such a value back is refused.");
        out.println("The value options take these options beside them:");
        printWrapped(out, optionsWhere(option -> !option.runsOn));
        out.println("those of a host that runs on would have no effect beside them and are refused:");
        printWrapped(out, optionsWhere(option -> option.runsOn));
        out.println("Relative paths are taken from the directory you run run.sh in.");
        out.println();
        out.println("The plant: with the default article and 10386250 choose a preset by Schema");
        out.println("(the variant presets set up heating circuits; no solar scheme is kept); with");
        out.println("the others choose the solar scheme by Solar_SystemId (for example 1-1-1;");
        out.println("--list Solar_SystemId lists the valid ones) or a preset by Schema. Which");
        out.println("presets there are depends on the article: --list Schema lists them (a");
        out.println("--config's value presets among them).");
        out.println();
        out.println("Exit status: 0 done; 1 the controller, its storage or its memory card failed,");
        out.println("another host uses the data directory, a serial port cannot listen on its TCP");
        out.println("port (in use by another program), or a further Ctrl-C or SIGTERM cut the stop");
        out.println("short once it said what it waits on (whatever the signal);");
        out.println("2 wrong command line or console command (unknown option, command or value");
        out.println("name); 3 a value, file or card command was refused (out of range, cannot be");
        out.println("set, not kept as written, not a whole settings file, a write-protected or full");
        out.println("card); 4 a file cannot be read or written, or the host's own output was");
        out.println("lost (standard output or error could not be written: a full disk); 5 a console");
        out.println("'wait until' ran out of time; " + ExitStatus.DISPLAY + " the window lost its display (its X server ended or the");
        out.println("connection to it broke): what changed was saved;");
        out.println(ExitStatus.RESTART + " the controller asked for a reset (a remote peer's reset or update): what");
        out.println("changed was saved and run.sh starts the host again;");
        out.println("129 stopped as its terminal closed (SIGHUP); 130 stopped by Ctrl-C; 143 stopped");
        out.println("by kill (SIGTERM); each of these three stops saves what changed first (a");
        out.println("further request before the stop says what it waits on cuts nothing). Every");
        out.println("failure is one line that starts with \"Error:\" (a wrong command line adds one");
        out.println("that points to this text); the peers in tools/ keep to the same statuses.");
        out.println();
        out.println("Window keys: arrows = left/right/up/down buttons, Enter = OK, Escape or");
        out.println("Backspace = back, F = function button; 1 to 7 press buttons 1 to 7.");
    }

    /**
     * The options that pass the test, in the order --help lists them; not the value commands
     * themselves, nor --help.
     */
    private static List<String> optionsWhere(java.util.function.Predicate<Option> test) {
        java.util.Set<String> commands = new java.util.HashSet<>();
        for (ValueCommand.Kind kind : ValueCommand.Kind.values()) {
            commands.add(kind.option);
        }
        List<String> names = new ArrayList<>();
        for (Map.Entry<String, Option> entry : OPTIONS.entrySet()) {
            Option option = entry.getValue();
            if (test.test(option) && !commands.contains(entry.getKey()) && option != OPTIONS.get("--help")) {
                names.add(entry.getKey());
            }
        }
        return names;
    }

    /** The words on indented lines of at most 80 columns. */
    private static void printWrapped(PrintStream out, List<String> words) {
        StringBuilder line = new StringBuilder("  ");
        for (String word : words) {
            if (line.length() > 2 && line.length() + 1 + word.length() > 80) {
                out.println(line);
                line.setLength(2);
            }
            line.append(line.length() > 2 ? " " : "").append(word);
        }
        out.println(line);
    }

    /** The article numbers the controller knows, with their edition. */
    static final String[] ARTICLES = {
        "10386247  the default: variant presets, no solar scheme",
        "10386250  variant presets of a partner edition, no solar scheme",
        "10387739  system-scheme presets, three extension modules",
    };

    /** The built-in operator codes by level, as --help tells them. */
    static final String BUILT_IN_CODES = "9843; 8194, 7648, 9614; 9051, 9736; 7315";
}
