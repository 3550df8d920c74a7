package de.zorvo.zorvovm;

import de.zorvo.zorvovm.platform.HeldChanges;
import de.zorvo.zorvovm.platform.StartPhases;
import de.zorvo.zorvovm.platform.StartState;

import java.io.PrintStream;

/**
 * The host's entry and its exit: the command line checked, the controller started on it, and the
 * host ended with its status once the value commands ran or a host that runs on was told to end
 * (its window closed, its console's input ended, Ctrl-C).
 */
public final class Main {
    private Main() {}

    /** The one place the host ends by itself: the stop hook saves what changed. */
    public static void main(String[] args) throws InterruptedException {
        // First of all, before anything is loaded or read: from here on a stop at any moment of the
        // start ends with its line and takes back what the start made, also where the JVM's own
        // handling of a signal ends it before the host took the stopping signals over (next); and
        // the start adds nothing to a JVM that ends.
        if (!StartGate.addShutdownHook(new HostStop.StartCut())) {
            // The JVM ends already, by a signal in its own start: nothing of the host ran.
            StartGate.awaitJvmEnd();
        }
        StopSignals.install();
        StartPhases.reached("main");
        StartState.commandLine(Refusal.holdsChange(args));
        HostStop.onStopAtStart(HostStart::tellUnrunInput);
        try {
            // A reader that lags holds the host's output, not the host; a disk that does not answer
            // holds it no longer than the storage limit, from the first call on.
            HostOutput.install();
            FileWatch.start();
            FileWatch.standardStreams();
        } catch (UserError e) {
            StartState.refused(() -> Refusal.report(System.err, e, Refusal.holdsChange(args)));
            System.exit(e.status);
        }
        int status = run(args, UserFiles.notUtf8(args), HostStart::start);
        // The kernel's threads are daemons: this thread keeps the host alive. The stop runs on its
        // threads started beforehand, then the host ends (HostStop.exit, the one System.exit).
        HostStop.exit(status != HostStart.RUNS_ON ? status : HostStop.awaitEnd());
    }

    /** Starts the controller on a checked command line: the exit status of a host that ended, or RUNS_ON. */
    interface Starter {
        int start(StartChecks.Checked checked) throws InterruptedException;
    }

    /**
     * The host's run: the command line and the data directory checked, then the controller started
     * by {@code starter}; the exit status (or RUNS_ON). What is refused before the start is told as
     * one Error: line on standard error.
     */
    static int run(String[] args, String[] notUtf8, Starter starter) throws InterruptedException {
        int status;
        try {
            StartChecks.Checked checked = StartChecks.check(args, notUtf8);
            StartPhases.reached("checked");
            status = checked == null ? ExitStatus.OK : starter.start(checked);
        } catch (UserError e) {
            // Not once the stop began: it took the run back, and tells its end.
            StartState.refused(() -> {
                Refusal.report(System.err, e, Refusal.holdsChange(args));
                if (StartState.threadRefused()) {
                    HostStart.tellUnrunInput();
                }
            });
            status = e.status;
        } catch (HeldChanges.Stopped e) {
            // A stop took the run back while it started: it ends the host.
            status = ExitStatus.FAILED;
        } catch (OutOfMemoryError e) {
            if (!StartGate.refused(e)) {
                throw e;
            }
            // A thread the system refused before the controller ran: nothing ran, nothing was changed.
            StartGate.tellRefusal(null, null, Refusal.holdsChange(args) ? Refusal.NOTHING_CHANGED : null);
            status = ExitStatus.FAILED;
            HostStart.tellUnrunInput();
        } finally {
            // A line of commands went through, gave its answers, or ended at its start: whichever,
            // its state says so already (a line that only reads stays as it was).
            HostStart.commandsOver();
        }
        if (status != HostStart.RUNS_ON) {
            HostStart.endsWith(status);
        }
        // The ASCII streams pass a line at a time: a last one without its end goes out now.
        System.out.flush();
        System.err.flush();
        return status;
    }

    /**
     * Runs value and settings commands given as on the command line on a started controller;
     * the exit status. Errors go to {@code err} as the host prints them.
     */
    public static int runCommands(Controller controller, PrintStream out, PrintStream err, String... args)
            throws InterruptedException {
        try {
            CommandLine.Options options = CommandLine.parse(args);
            ValueNames names = ValueNames.load();
            ValueCommands.check(names, options.commands);
            return new ValueCommands(controller, names, out, err, options.partial).run(options.commands);
        } catch (UserError e) {
            Refusal.report(err, e, Refusal.holdsChange(args));
            return e.status;
        }
    }
}
