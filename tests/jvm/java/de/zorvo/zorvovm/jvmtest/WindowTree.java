package de.zorvo.zorvovm.jvmtest;

import java.awt.Component;
import java.awt.Container;
import java.awt.FontMetrics;
import java.awt.Frame;
import java.awt.GraphicsConfiguration;
import java.awt.Insets;
import java.awt.KeyboardFocusManager;
import java.awt.Point;
import java.awt.Rectangle;
import java.io.IOException;
import java.lang.reflect.InvocationTargetException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.nio.file.StandardCopyOption;

import javax.swing.AbstractButton;
import javax.swing.JComponent;
import javax.swing.JFrame;
import javax.swing.JLabel;
import javax.swing.JTextArea;
import javax.swing.SwingUtilities;
import javax.swing.text.BadLocationException;
import javax.swing.text.JTextComponent;

/**
 * A Java agent for the window's tests: it answers each request with the host's windows and their
 * components as a person sees them, as JSON: where each stands on the screen, whether it shows,
 * whether its ancestors cut it, whether its text shows whole, its tooltip, the focus and a text
 * field's selection. All is read on the event thread, at one moment.
 *
 *   JAVA_TOOL_OPTIONS=-javaagent:zvm-window-tree.jar=DIR  run-host ...
 *
 * A request is a number written into DIR/ask (greater than the last one); the answer, with that
 * number, replaces DIR/tree whole.
 */
public final class WindowTree {
    private WindowTree() {}

    public static void premain(String directory) {
        Path dir = Paths.get(directory);
        Thread server = new Thread(() -> serve(dir), "window tree");
        server.setDaemon(true);
        server.start();
    }

    private static void serve(Path dir) {
        long answered = 0;
        try {
            while (true) {
                long asked = asked(dir.resolve("ask"));
                if (asked > answered) {
                    StringBuilder json = new StringBuilder();
                    SwingUtilities.invokeAndWait(() -> describe(json, asked));
                    Path part = dir.resolve("tree.part");
                    Files.write(part, json.toString().getBytes(StandardCharsets.UTF_8));
                    Files.move(part, dir.resolve("tree"), StandardCopyOption.ATOMIC_MOVE,
                            StandardCopyOption.REPLACE_EXISTING);
                    answered = asked;
                }
                // The test's requests come a few a second; this thread only looks for them.
                Thread.sleep(10);
            }
        } catch (InterruptedException | InvocationTargetException | IOException e) {
            System.err.println("window tree: " + e);
        }
    }

    private static long asked(Path ask) throws IOException {
        try {
            String text = new String(Files.readAllBytes(ask), StandardCharsets.US_ASCII).trim();
            return text.isEmpty() ? 0 : Long.parseLong(text);
        } catch (NoSuchFileException | NumberFormatException e) {
            return 0;  // none yet, or one being written
        }
    }

    private static void describe(StringBuilder json, long asked) {
        Component focus = KeyboardFocusManager.getCurrentKeyboardFocusManager().getFocusOwner();
        json.append("{\"asked\": ").append(asked)
                .append(", \"focus\": ").append(quoted(focus != null ? focus.getName() : null))
                .append(", \"frames\": [");
        String comma = "";
        for (Frame frame : Frame.getFrames()) {
            if (!frame.isShowing()) {
                continue;
            }
            json.append(comma);
            comma = ", ";
            GraphicsConfiguration screen = frame.getGraphicsConfiguration();
            Rectangle area = screen.getBounds();
            Point at = frame.getLocationOnScreen();
            Rectangle bounds = new Rectangle(at, frame.getSize());
            json.append("{\"title\": ").append(quoted(frame.getTitle()))
                    .append(", \"bounds\": ").append(rectangle(bounds))
                    .append(", \"screen\": ").append(rectangle(area))
                    .append(", \"edges\": [").append(frame.getInsets().left + frame.getInsets().right).append(", ")
                    .append(frame.getInsets().top + frame.getInsets().bottom).append("]")
                    .append(", \"minimum\": [").append(frame.getMinimumSize().width).append(", ")
                    .append(frame.getMinimumSize().height).append("]")
                    .append(", \"minimum_set\": ").append(frame.isMinimumSizeSet())
                    .append(", \"laid_out\": ").append(laidOut(frame))
                    .append(", \"components\": [");
            Container content = frame instanceof JFrame ? ((JFrame) frame).getContentPane() : frame;
            Rectangle inside = new Rectangle(content.getLocationOnScreen(), content.getSize()).intersection(area);
            components(json, content, inside, new String[] {""});
            json.append("]}");
        }
        json.append("]}\n");
    }

    /**
     * Whether the frame's layout is done at its size: its root pane fills it within its edges and
     * lays out no change to come (a revalidation stops at the root pane, the frame stays marked).
     */
    private static boolean laidOut(Frame frame) {
        if (!(frame instanceof JFrame)) {
            return frame.isValid();
        }
        Component root = ((JFrame) frame).getRootPane();
        Insets edges = frame.getInsets();
        return root.isValid() && root.getBounds().equals(new Rectangle(edges.left, edges.top,
                frame.getWidth() - edges.left - edges.right, frame.getHeight() - edges.top - edges.bottom));
    }

    /** The named or worded components within {@code parent}; {@code inside} is what its ancestors let show. */
    private static void components(StringBuilder json, Container parent, Rectangle inside, String[] comma) {
        for (Component child : parent.getComponents()) {
            if (!child.isShowing()) {
                continue;
            }
            Rectangle bounds = new Rectangle(child.getLocationOnScreen(), child.getSize());
            Rectangle shown = bounds.intersection(inside);
            String text = text(child);
            if (child.getName() != null || text != null) {
                json.append(comma[0]);
                comma[0] = ", ";
                json.append("{\"name\": ").append(quoted(child.getName()))
                        .append(", \"class\": ").append(quoted(child.getClass().getName()))
                        .append(", \"text\": ").append(quoted(text))
                        .append(", \"bounds\": ").append(rectangle(bounds))
                        .append(", \"uncut\": ").append(!bounds.isEmpty() && shown.equals(bounds))
                        .append(", \"text_whole\": ").append(text == null || textWhole(child, text));
                if (child instanceof JComponent) {
                    json.append(", \"tip\": ").append(quoted(((JComponent) child).getToolTipText()));
                }
                if (child instanceof JTextComponent) {
                    JTextComponent field = (JTextComponent) child;
                    json.append(", \"selection\": [").append(field.getSelectionStart()).append(", ")
                            .append(field.getSelectionEnd()).append("]");
                }
                json.append("}");
            }
            if (child instanceof Container && !shown.isEmpty()) {
                components(json, (Container) child, shown, comma);
            }
        }
    }

    private static String text(Component component) {
        if (component instanceof JLabel) {
            return ((JLabel) component).getText();
        }
        if (component instanceof JTextComponent) {
            return ((JTextComponent) component).getText();
        }
        if (component instanceof AbstractButton) {
            return ((AbstractButton) component).getText();
        }
        return null;
    }

    /** Whether the text shows whole: on one line within the width, or a wrapping text's lines within the height. */
    private static boolean textWhole(Component component, String text) {
        JComponent shown = (JComponent) component;
        Insets insets = shown.getInsets();
        if (component instanceof JTextArea && ((JTextArea) component).getLineWrap()) {
            JTextArea area = (JTextArea) component;
            try {
                Rectangle last = area.modelToView2D(area.getDocument().getLength()).getBounds();
                return last.y + last.height <= area.getHeight() - insets.bottom;
            } catch (BadLocationException e) {
                return false;
            }
        }
        FontMetrics metrics = shown.getFontMetrics(shown.getFont());
        return SwingUtilities.computeStringWidth(metrics, text) <= shown.getWidth() - insets.left - insets.right;
    }

    private static String rectangle(Rectangle r) {
        return "[" + r.x + ", " + r.y + ", " + r.width + ", " + r.height + "]";
    }

    private static String quoted(String text) {
        if (text == null) {
            return "null";
        }
        StringBuilder quoted = new StringBuilder("\"");
        for (char c : text.toCharArray()) {
            if (c == '"' || c == '\\') {
                quoted.append('\\').append(c);
            } else if (c < 0x20) {
                quoted.append(String.format("\\u%04x", (int) c));
            } else {
                quoted.append(c);
            }
        }
        return quoted.append('"').toString();
    }
}
