"""Tests of check_translations.py on small source trees made for each case."""

import io
import os
import tempfile
import textwrap
import unittest

import check_translations as ct

A = "\u2194"


class CheckTest(unittest.TestCase):
    def run_check(self, files, table_rows, header=("Keys", "ENG_USA", "DEU_D")):
        with tempfile.TemporaryDirectory() as root:
            for rel, text in files.items():
                path = os.path.join(root, rel)
                os.makedirs(os.path.dirname(path), exist_ok=True)
                with open(path, "w", encoding="utf-8") as f:
                    f.write(textwrap.dedent(text))
            table = os.path.join(root, "table.lng")
            with open(table, "w", encoding="utf-8") as f:
                f.write(A.join(header) + "\n")
                for row in table_rows:
                    f.write(A.join(row) + "\n")
            out = io.StringIO()
            result = ct.check(root, table, out=out)
            return result, out.getvalue()

    QML = {"app/x/ui/qml/Screen.qml": """
        Item {
            Translator {
                id: tr
                translationClassName: "Ctx.Screen"
            }
            Label { text: tr.txt("Caption", "Hello \\"you\\"\\nthere") }
            Label { text: tr.msg('Note', 'Saved to {0}', [name]) }
            Label { text: tr.txt(someId, "computed ids are not checked") }
            Label { text: translationEngine.alt("Ctx.Other", "Image", "Picture") }
        }
        """}
    QML_ROWS = [("Ctx.Screen.Txt.Caption", "Hello \"you\"\\nthere", "Hallo"),
                ("Ctx.Screen.Msg.Note", "Saved to {0}", "Gespeichert in {0}"),
                ("Ctx.Other.Alt.Image", "Picture", "Bild")]

    def test_qml_keys_found(self):
        result, out = self.run_check(self.QML, self.QML_ROWS)
        self.assertEqual(result, 0, out)

    def test_missing_key_fails(self):
        for missing in range(len(self.QML_ROWS)):
            rows = [r for i, r in enumerate(self.QML_ROWS) if i != missing]
            result, out = self.run_check(self.QML, rows)
            self.assertEqual(result, 1)
            self.assertIn("missing from the table: " + self.QML_ROWS[missing][0], out)
            self.assertIn("app/x/ui/qml/Screen.qml:", out)

    def test_english_text_must_match(self):
        rows = list(self.QML_ROWS)
        rows[0] = ("Ctx.Screen.Txt.Caption", "Hello you", "Hallo")
        result, out = self.run_check(self.QML, rows)
        self.assertEqual(result, 1)
        self.assertIn("English text of Ctx.Screen.Txt.Caption differs", out)

    def test_translator_proxy(self):
        files = {"app/a.qml": """
            TranslatorProxy { proxyClassName: "Ctx.Proxy"; id: p }
            Text { text: p.tip("Hint", "A hint") }
            """}
        self.assertEqual(self.run_check(files, [])[0], 1)
        self.assertEqual(self.run_check(files, [("Ctx.Proxy.Tip.Hint", "A hint", "Ein Hinweis")])[0], 0)

    CPP = {"app/core/messages.cpp": """
        // translation-table: Msg Ctx.Helper
        const Entry table[] = {
            {1, "MsgFirst", "First line.\\n"
                            "Second line."},
            {Value::Two, QStringLiteral("MsgSecond"), QStringLiteral("Second")},
        };
        QString a() { return translator->txt(QStringLiteral("Ctx.Direct"), QStringLiteral("Title"), QStringLiteral("A title")); }
        QString b() { return translatedErrorMessage(QStringLiteral("ErrorCode"), QStringLiteral("\\n\\nError Code: 0x")); }
        QString c() { return translatedTermText(QStringLiteral("Term"), QStringLiteral("Term text")); }
        // txt("Ctx.Comment", "NotALookup", "in a comment")
        """}
    CPP_ROWS = [("Ctx.Helper.Msg.MsgFirst", "First line.\\nSecond line.", "Erste Zeile.\\nZweite Zeile."),
                ("Ctx.Helper.Msg.MsgSecond", "Second", "Zweite"),
                ("Ctx.Direct.Txt.Title", "A title", "Ein Titel"),
                ("Halvorstead.Peerscope.App.TranslationHelper.Msg.ErrorCode", "\\n\\nError Code: 0x",
                 "\\n\\nFehlercode: 0x"),
                ("Halvorstead.Peerscope.App.TranslationHelper.Txt.Term", "Term text", "Begriff")]

    def test_cpp_keys_found(self):
        result, out = self.run_check(self.CPP, self.CPP_ROWS)
        self.assertEqual(result, 0, out)
        for missing in range(len(self.CPP_ROWS)):
            rows = [r for i, r in enumerate(self.CPP_ROWS) if i != missing]
            result, out = self.run_check(self.CPP, rows)
            self.assertEqual(result, 1, self.CPP_ROWS[missing][0])
            self.assertIn(self.CPP_ROWS[missing][0], out)

    def test_key_with_several_defaults_accepts_either(self):
        files = {"app/a.cpp": """
            // translation-table: Msg Ctx
            const Entry one[] = { {2, "MsgShared", "camera"} };
            // translation-table: Msg Ctx
            const Entry two[] = { {6, "MsgShared", "camera system"} };
            """}
        self.assertEqual(self.run_check(files, [("Ctx.Msg.MsgShared", "camera", "Kamera")])[0], 0)
        self.assertEqual(self.run_check(files, [("Ctx.Msg.MsgShared", "other", "andere")])[0], 1)

    def test_table_format_problems(self):
        self.assertEqual(self.run_check({}, [], header=("keys", "ENG_USA"))[0], 1)
        self.assertEqual(self.run_check({}, [], header=("Keys", "DEU_D"))[0], 1)
        result, out = self.run_check({}, [("K", "a", "b"), ("K", "c", "d")])
        self.assertEqual(result, 1)
        self.assertIn("twice", out)
        result, out = self.run_check({}, [("K", "only english")])
        self.assertEqual(result, 1)
        self.assertIn("1 texts for 2 languages", out)

    def test_every_language_complete(self):
        files = {"app/a.qml": """
            Translator { id: tr; translationClassName: "Ctx" }
            Text { text: tr.msg("Saved", "Saved {0} of {1}.") }
            """}
        cases = [
            ("complete", "{0} von {1} gespeichert.", None),
            ("empty", "", "no DEU_D text"),
            ("blank", "  ", "no DEU_D text"),
            ("placeholder lost", "{0} gespeichert.", "placeholders"),
            ("placeholder renumbered", "{0} von {2} gespeichert.", "placeholders"),
            ("break added in front", "\\n{0} von {1} gespeichert.", "line breaks"),
        ]
        for name, german, problem in cases:
            with self.subTest(name):
                result, out = self.run_check(files, [("Ctx.Msg.Saved", "Saved {0} of {1}.", german)])
                if problem is None:
                    self.assertEqual(result, 0, out)
                else:
                    self.assertEqual(result, 1, out)
                    self.assertIn(problem, out)

    def test_error_code_suffix_kept(self):
        key = "Halvorstead.Peerscope.App.TranslationHelper.Msg.ErrorCode"
        self.assertEqual(self.run_check({}, [(key, "\\n\\nError Code: 0x", "\\n\\nFehlercode: 0x")])[0], 0)
        result, out = self.run_check({}, [(key, "\\n\\nError Code: 0x", "\\n\\nFehlercode: 0x (hex)")])
        self.assertEqual(result, 1)
        self.assertIn("must end with", out)
        result, out = self.run_check({}, [(key, "\\n\\nError Code: 0x", "Fehlercode: 0x")])
        self.assertEqual(result, 1)
        self.assertIn("line breaks", out)

    def test_repository_table_is_consistent(self):
        here = os.path.dirname(os.path.abspath(__file__))
        root = os.path.normpath(os.path.join(here, "..", ".."))
        out = io.StringIO()
        problems = []
        locales, rows = ct.read_table(os.path.join(root, "app", "translation", "translation.lng"), problems)
        self.assertEqual(problems, [])
        self.assertEqual(locales[0], "ENG_USA")
        self.assertEqual(len(set(locales)), len(locales))
        self.assertTrue(rows)


if __name__ == "__main__":
    unittest.main()
