package de.zorvo.zorvovm;

import java.io.IOException;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

import de.zorvo.zorvovm.platform.DataFile;
import de.zorvo.zorvovm.platform.FileGate;
import de.zorvo.zorvovm.platform.HeldChanges;
import de.zorvo.zorvovm.platform.HeldFile;

/**
 * --export and --import: the settings written to a file as settings buffers, and a settings file
 * read, checked whole (or in part with --partial) and loaded over the settings.
 */
final class SettingsFiles {
    private final Controller controller;
    private final ValueNames names;
    private final ValueTexts texts;
    /** The words its messages name the commands in. */
    private final ValueCommand.Words words;
    private final boolean partial;

    SettingsFiles(Controller controller, ValueNames names, ValueTexts texts, ValueCommand.Words words,
            boolean partial) {
        this.controller = controller;
        this.names = names;
        this.texts = texts;
        this.words = words;
        this.partial = partial;
    }

    /** Fields of the controller's survey of a settings file (Controller.nativeSurveySettings). */
    private static final int SURVEY_FIELDS = 8;

    /** Writes the settings to the file of {@code --export FILE}; what it wrote, in a line. */
    String export(ValueCommand command) {
        Path file = UserFiles.userPath(command.argument);
        FileWatch.userFile(file, FileWatch.Kind.EXPORT);
        UserFiles.checkWritable(file, controller.getSettings());
        byte[] buffers = controller.exportSettings();
        String done = "Exported " + settingsIn(buffers) + " settings (" + buffers.length + " bytes, "
                + buffers.length / Controller.SETTINGS_BUFFER_SIZE + " settings buffers) to " + file;
        try {
            // Whole or not at all: a failed write leaves a file that was there as it was. A line
            // that may yet be stopped writes it beside the file, which takes it once the line went
            // through or gave its answers (a device or a pipe takes the bytes as they come).
            DataFile.Prepared prepared = HeldChanges.holdsFiles() ? DataFile.prepare(file, buffers) : null;
            if (prepared == null) {
                DataFile.replace(file, buffers);
            } else {
                hold(new HeldExport(command, file, prepared, done));
            }
        } catch (DataFile.TakenBack e) {
            // A stop ended the line meanwhile: it tells its end.
            throw new HeldChanges.Stopped();
        } catch (IOException e) {
            throw new UserError(ExitStatus.FILE, "cannot write " + file + ": " + cause(e, file, true));
        }
        return done;
    }

    /** An export's file that takes its new content once the line went through (or gave its answers). */
    static final class HeldExport implements HeldFile {
        final ValueCommand command;
        final Path file;
        private final DataFile.Prepared prepared;
        /** The line that tells the export. */
        final String done;
        /** Why the file did not take it, or null. */
        volatile String failure;

        HeldExport(ValueCommand command, Path file, DataFile.Prepared prepared, String done) {
            this.command = command;
            this.file = file;
            this.prepared = prepared;
            this.done = done;
        }

        @Override
        public void give() {
            try {
                prepared.keep();
            } catch (IOException e) {
                failure = "cannot write " + file + ": " + cause(e, file, true);
            }
        }

        @Override
        public void drop() {
            prepared.drop();
        }
    }

    /** The exports of this line held until it goes through, in their order. */
    private final List<HeldExport> heldExports = new ArrayList<>();

    /** Holds the export until the line goes through; a stop that ended it first drops it. */
    private void hold(HeldExport export) throws IOException {
        switch (HeldChanges.holdFile(export)) {
            case HOLDING:
                heldExports.add(export);
                break;
            case GIVEN:
                export.prepared.keep();
                break;
            default:
                export.drop();
                throw new HeldChanges.Stopped();
        }
    }

    /** The held exports whose file did not take its new content as the line went through. */
    List<HeldExport> failedExports() {
        List<HeldExport> failed = new ArrayList<>();
        for (HeldExport export : heldExports) {
            if (export.failure != null) {
                failed.add(export);
            }
        }
        return failed;
    }

    private int settingsIn(byte[] buffers) {
        int[] survey = new int[SURVEY_FIELDS];
        controller.nativeSurveySettings(buffers.length, buffers, survey);
        return survey[2];
    }

    /** Settings named in an import's refusal, before "and N more". */
    private static final int REFUSALS_NAMED = 5;

    /**
     * The bytes of a settings file. Every settings buffer holds one setting at least, so a file of
     * more buffers than there are settings is none: it is refused by its size, or once that many
     * bytes were read (a device, a pipe), without reading it whole.
     */
    private byte[] readSettingsFile(Path file) {
        FileWatch.userFile(file, FileWatch.Kind.GIVEN);
        int[] survey = new int[SURVEY_FIELDS];
        controller.nativeSurveySettings(0, new byte[0], survey);
        long most = (long) Math.max(survey[4], 1) * Controller.SETTINGS_BUFFER_SIZE;
        String tooLarge = "the file is larger than a settings file can be (%s bytes; a settings file of "
                + survey[4] + " settings has at most " + most + ")";
        try {
            if (FileGate.isRegularFile(file) && FileGate.size(file) > most) {
                throw new UserError(ExitStatus.FILE, String.format(tooLarge, Long.toString(FileGate.size(file))));
            }
            byte[] bytes = DataFile.readAtMost(file, (int) Math.min(most, Integer.MAX_VALUE - 9));
            if (bytes.length > most) {
                throw new UserError(ExitStatus.FILE, String.format(tooLarge, "more than " + most));
            }
            return bytes;
        } catch (IOException e) {
            throw new UserError(ExitStatus.FILE, "cannot read " + file + ": " + cause(e, file, false));
        }
    }

    /** Refuses a file with a value that a checked write would refuse, naming the first ones. */
    private void refuseWrongValues(byte[] buffers) {
        int[] refused = new int[3 * REFUSALS_NAMED];
        int count = controller.nativeCheckImportValues(buffers.length, buffers, refused);
        if (count == 0) {
            return;
        }
        List<String> named = new ArrayList<>();
        for (int i = 0; i < Math.min(count, REFUSALS_NAMED); i++) {
            int id = refused[3 * i];
            int value = refused[3 * i + 1];
            int reason = refused[3 * i + 2];
            ValueNames.Entry entry = names.byId(id);
            String name = entry != null ? entry.name : "value " + id;
            String why = ValueInfo.refusal(reason, words);
            if (reason == -6 || reason == -7) {
                ValueInfo info = controller.describe(id, value);
                why += "; it takes " + texts.text(id, info.nominalMin) + " .. " + texts.text(id, info.nominalMax);
            }
            named.add(name + " " + value + " (" + why + ")");
        }
        throw new UserError(ExitStatus.REFUSED, (count == 1 ? "a setting in it is" : count + " settings in it are")
                + " refused: " + String.join(", ", named)
                + (count > REFUSALS_NAMED ? " and " + (count - REFUSALS_NAMED) + " more" : ""));
    }

    /**
     * Loads the settings file of {@code --import FILE}: checked whole, then {@code writing} runs and
     * the settings are written (a refusal after it may have written some); what it loaded, in a line.
     */
    String importFrom(ValueCommand command, Runnable writing) {
        Path file = UserFiles.userPath(command.argument);
        byte[] buffers = readSettingsFile(file);
        if (buffers.length == 0) {
            throw new UserError(ExitStatus.REFUSED, "the file is empty: no settings in it");
        }
        int[] survey = new int[SURVEY_FIELDS];
        controller.nativeSurveySettings(buffers.length, buffers, survey);
        int chunks = survey[0];
        int bad = survey[1];
        int found = survey[2];
        int repeated = survey[3];
        int expected = survey[4];
        int shortBytes = survey[5];
        int skipped = survey[6];
        int unreadable = survey[7];
        if (bad >= 0 && bad == chunks - 1 && shortBytes > 0) {
            // Cut too short to be read as a buffer: a file cut, not one of another kind.
            throw new UserError(ExitStatus.REFUSED, "not a settings file: " + (chunks == 1
                    ? "it is too short (" + bytes(buffers.length) + "; a settings file is made of settings buffers of "
                    + Controller.SETTINGS_BUFFER_SIZE + " bytes)"
                    : "its last settings buffer is cut after " + bytes(shortBytes) + " of "
                    + Controller.SETTINGS_BUFFER_SIZE + ", too short to be read (" + buffers.length + " bytes in all)"));
        }
        if (bad >= 0) {
            throw new UserError(ExitStatus.REFUSED, "not a settings file: its settings buffer "
                    + (bad + 1) + " of " + chunks + " (at byte " + bad * Controller.SETTINGS_BUFFER_SIZE
                    + ") is damaged or of another kind");
        }
        List<String> faults = new ArrayList<>();
        if (shortBytes > 0) {
            faults.add("its last settings buffer is cut after " + shortBytes + " of "
                    + Controller.SETTINGS_BUFFER_SIZE + " bytes (" + buffers.length + " bytes in all)");
        }
        if (repeated > 0) {
            faults.add(repeated + " settings are in it more than once (two files joined?)");
        }
        if (skipped > 0) {
            faults.add(skipped + (skipped == 1 ? " setting in it is" : " settings in it are")
                    + " not in the form of its value (damaged?) and is left as it is");
        }
        if (found + skipped < expected) {
            // Keys that name no value where settings are missing: changed bytes, not a file cut short.
            faults.add("it holds " + found + " of the " + expected + " settings" + (unreadable > 0 ? ": "
                    + unreadable + (unreadable == 1 ? " setting" : " settings") + " in it cannot be read (damaged)"
                    : " (cut short?)"));
        }
        if (!faults.isEmpty() && !partial) {
            throw new UserError(ExitStatus.REFUSED, "not a whole settings file: "
                    + String.join("; ", faults) + "; --partial loads what it holds over the current settings");
        }
        refuseWrongValues(buffers);
        writing.run();
        int status = controller.nativeImportSettings(buffers.length, buffers, partial);
        if (status < 0) {
            throw new UserError(ExitStatus.REFUSED, "the controller refused its settings (status "
                    + status + ")");
        }
        return "Imported " + status + " settings from " + file
                + (partial ? " over the current settings" + (faults.isEmpty() ? "" : " (" + String.join("; ", faults)
                        + ")") : "");
    }

    private static String bytes(int count) {
        return count + (count == 1 ? " byte" : " bytes");
    }

    private static String cause(IOException e, Path file, boolean writing) {
        return UserFiles.cause(e, file, writing);
    }
}
