package de.zorvo.zorvovm.platform;

/**
 * A file's new content that the run keeps only once it goes through (a line of commands, a host
 * that runs on) or gives its answers (a line that only reads): an export's file, the clock's
 * offset. Until then the file stays as it was; a run that ends before drops it ({@link
 * HeldChanges#holdFile}).
 */
public interface HeldFile {
    /** The file takes its new content (a failure is told by whoever keeps it). */
    void give();

    /** The file stays as it was. */
    void drop();
}
