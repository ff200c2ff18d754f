#!/usr/bin/env python3
"""Writes the sample documents data/documents/*.xml. The texts are ours, written for Lumo.
Run it again after editing a text:  python3 data/make-documents.py

Text notation: "# " a title, "## " a heading, "> " a note (right-aligned, small), other lines are
paragraphs; *words* are emphasised inline (a "span" style), never at the start of a paragraph.
The XML has no text between elements (the line breaks sit inside the end tags), so that every
character the document window counts is one it shows; the style section comes last, right
before the root's end tag.
"""
import os
import random
import re
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))

STYLES = [  # fontFamily, fontSize, fontColor, align, htmlTag
    ("Times New Roman", "16", "#000000", "center", "h1"),
    ("Times New Roman", "13", "#000000", "left", "h2"),
    ("Times New Roman", "11", "#000000", "justify", "p"),
    ("Times New Roman", "11", "#800000", "left", "span"),
    ("Arial", "9", "#404040", "right", "p"),
]
TITLE, HEADING, PARAGRAPH, EMPHASIS, NOTE = 1, 2, 3, 4, 5


def inline(text):
    parts = re.split(r"\*([^*]+)\*", text)
    out = escape(parts[0])
    for i in range(1, len(parts), 2):
        out += '<istaknuto styleNum="%d">%s</istaknuto\n>' % (EMPHASIS, escape(parts[i]))
        out += escape(parts[i + 1])
    return out


def document(lines):
    body = []
    for line in lines:
        line = line.strip()
        if not line:
            continue
        if line.startswith("# "):
            body.append('<naslov styleNum="%d">%s</naslov\n>' % (TITLE, escape(line[2:])))
        elif line.startswith("## "):
            body.append('<podnaslov styleNum="%d">%s</podnaslov\n>' % (HEADING, escape(line[3:])))
        elif line.startswith("> "):
            body.append('<napomena styleNum="%d">%s</napomena\n>' % (NOTE, escape(line[2:])))
        else:
            assert not line.startswith("*"), line
            body.append('<odlomak styleNum="%d">%s</odlomak\n>' % (PARAGRAPH, inline(line)))
    styles = []
    for i, (family, size, color, align, tag) in enumerate(STYLES, 1):
        num = ' num="%d"' % len(STYLES) if i == len(STYLES) else ""
        styles.append("<class%s>\n<fontFamily>%s</fontFamily>\n<fontSize>%s</fontSize>\n"
                      "<fontColor>%s</fontColor>\n<align>%s</align>\n<htmlTag>%s</htmlTag>\n"
                      "</class>" % (num, family, size, color, align, tag))
    return ('<?xml version="1.0" encoding="UTF-8"?>\n<dokument>' + "".join(body) +
            "<styles>\n" + "\n".join(styles) + "</styles></dokument>\n")


VODE = """
# Zaštita voda na Jadranu
> Lumo, primjer dokumenta 1
Jadransko more jedno je od najčišćih mora Europe, ali ta čistoća nije sama po sebi zajamčena. Svakog ljeta na obalu dolaze milijuni turista, luke primaju sve veće brodove, a gradovi ispuštaju otpadne vode koje se još uvijek ne pročišćavaju posvuda. *Onečišćenje mora* zato je tema o kojoj se govori na sjednicama gradskih vijeća, u školama i u ribarskim zadrugama.
## Otpadne vode i pročistači
Najveći dio onečišćenja dolazi s kopna. Kućanstva, hoteli i tvornice proizvode otpadne vode koje bi prije ispuštanja u more trebale proći kroz uređaj za pročišćavanje. U posljednjih deset godina izgrađeni su novi pročistači u Splitu, Zadru i nekoliko manjih mjesta, a većina ih je financirana sredstvima Europske unije. Ipak, na mnogim otocima kanalizacija završava kratkim ispustom nedaleko od plaže.
Stručnjaci upozoravaju da pročišćavanje otpadnih voda nije samo pitanje okoliša nego i javnog zdravstva. Pitka voda na otocima često se doprema vodonoscima ili dolazi iz malih izvora, pa svako onečišćenje tla i podzemnih voda brzo postaje problem cijele zajednice.
## Brodovi, luke i nautički turizam
Pomorski promet donosi gospodarski rast, ali i rizike. Trajekti, teretni brodovi i jahte ispuštaju ulja, goriva i kaljužne vode. Luke moraju imati prihvatne uređaje za otpad s brodova, a lučke kapetanije nadziru njihovu uporabu. Nautički turizam posebno je osjetljiv: u zaštićenim uvalama stotine plovila sidre se na istom mjestu i oštećuju livade morske trave.
## Što može učiniti svatko od nas
Zaštita voda počinje u kućanstvu. Manje deterdženata, pravilno odlaganje ulja i lijekova te recikliranje ambalaže smanjuju količinu otpada koji završava u moru. Ribari prijavljuju napuštene mreže, ronioci čiste podmorje, a učenici osnovnih škola sudjeluju u akcijama čišćenja plaža. Jadran će ostati čist samo ako ga čuvaju svi koji od njega žive.
"""

SKOLA = """
# Obrazovanje za održivi razvoj
> Lumo, primjer dokumenta 2
Škola nije samo mjesto na kojem se uče čitanje, pisanje i računanje. U njoj djeca prvi put razgovaraju o tome kako se ponašati prema prirodi, prema drugim ljudima i prema zajednici u kojoj žive. Zato se ekološki odgoj sve češće uvodi u *nastavni program* osnovnih i srednjih škola, a ne samo u izborne predmete.
## Učenici i nastavnici
U jednoj osnovnoj školi u Osijeku učenici su prošle godine vodili školski vrt. Sami su sijali kukuruz i pšenicu, pratili navodnjavanje i bilježili koliko vode troše. Nastavnica biologije kaže da su naučili više nego iz bilo kojeg udžbenika: vidjeli su kako klimatske promjene, suša i kasni mraz utječu na urod. Dio povrća završio je u školskoj kuhinji, pa je đačka prehrana tog proljeća bila i zdravija i jeftinija.
Nastavnici pritom trebaju potporu. Stručno usavršavanje nastavnika, suradnja sa sveučilištem i razmjena iskustava s kolegama iz drugih zemalja pomažu im da nove teme uvedu u svakodnevnu nastavu. Mnogi se služe računalom i internetom kako bi učenicima pokazali podatke o onečišćenju zraka ili o kakvoći vode u obližnjoj rijeci.
## Sveučilište i cjeloživotno učenje
Na sveučilištima u Zagrebu, Splitu i Rijeci studenti mogu upisati kolegije o zaštiti okoliša, obnovljivim izvorima energije i održivom turizmu. Stipendije za studente koji istražuju sunčevu energiju i energiju vjetra dodjeljuju gradovi i poduzeća. Obrazovanje odraslih jednako je važno: poljoprivrednici, ribari i turistički djelatnici uče o ekološkoj poljoprivredi, akvakulturi i gospodarenju otpadom na tečajevima koje organiziraju pučka otvorena učilišta.
## Pravo na obrazovanje
Pravo na obrazovanje jedno je od temeljnih ljudskih prava. Ono uključuje i pravo djece da uče o svijetu koji će naslijediti. Škola koja djecu uči odgovornosti prema okolišu priprema ih za život u društvu koje će morati štedjeti vodu, energiju i zemlju više nego ijedan naraštaj prije njih.
"""

# The long report: an introduction and a conclusion of ours, and a chapter for every region
# in which sentences of ours are combined with the region's own facts.
REGIONS = [
    ("Dalmacija", "Dalmaciji", "Dalmacije", "masline, vinovu lozu i ribu", "Split", "trajektne luke"),
    ("Istra", "Istri", "Istre", "vino, masline i tartufe", "Pula", "marine"),
    ("Kvarner", "Kvarneru", "Kvarnera", "ovce, masline i med", "Rijeka", "teretne luke"),
    ("Lika", "Lici", "Like", "krumpir, ovce i govedo", "Gospić", "željezničke pruge"),
    ("Gorski kotar", "Gorskom kotaru", "Gorskog kotara", "drvo i divljač", "Delnice", "šumske ceste"),
    ("Slavonija", "Slavoniji", "Slavonije", "pšenicu, kukuruz i šećernu repu", "Osijek", "riječne luke"),
    ("Baranja", "Baranji", "Baranje", "žitarice i vino", "Beli Manastir", "ceste uz Dunav"),
    ("Podravina", "Podravini", "Podravine", "kukuruz, povrće i mlijeko", "Koprivnica", "željezničke pruge"),
    ("Zagorje", "Zagorju", "Zagorja", "vino, voće i mlijeko", "Krapina", "autocestu"),
    ("Međimurje", "Međimurju", "Međimurja", "povrće, voće i svinje", "Čakovec", "obilaznice"),
    ("Zagreb", "Zagrebu", "Zagreba", "povrće i cvijeće", "Zagreb", "tramvajske pruge"),
    ("Posavina", "Posavini", "Posavine", "žitarice i goveda", "Sisak", "riječne luke"),
    ("Moslavina", "Moslavini", "Moslavine", "vino i drvo", "Kutina", "lokalne ceste"),
    ("Banovina", "Banovini", "Banovine", "šljive i ovce", "Petrinja", "mostove"),
    ("Kordun", "Kordunu", "Korduna", "krumpir i mlijeko", "Slunj", "regionalne ceste"),
    ("Zadarska regija", "zadarskoj regiji", "zadarske regije", "masline, povrće i ribu", "Zadar", "putničke luke"),
    ("Šibenska regija", "šibenskoj regiji", "šibenske regije", "vino, masline i školjke", "Šibenik", "marine"),
    ("Dubrovačka regija", "dubrovačkoj regiji", "dubrovačke regije", "mandarine i vino", "Dubrovnik", "kruzerske luke"),
    ("Neretva", "dolini Neretve", "doline Neretve", "mandarine i povrće", "Metković", "kanale za navodnjavanje"),
    ("Žumberak", "Žumberku", "Žumberka", "voće i med", "Samobor", "planinske ceste"),
    ("Pokuplje", "Pokuplju", "Pokuplja", "kukuruz i ribu", "Karlovac", "mostove preko Kupe"),
    ("Hrvatsko zagorje i Prigorje", "Prigorju", "Prigorja", "vino i voće", "Zelina", "prigradske autobusne linije"),
]

VODA = [
    "Kakvoća pitke vode u {loc} općenito je dobra, ali dio vodovodne mreže star je više od pola stoljeća i gubi gotovo trećinu vode.",
    "Vodoopskrba u {loc} oslanja se na izvore i bunare koje treba zaštititi od onečišćenja tla i od gnojiva s obližnjih polja.",
    "Pročišćavanje otpadnih voda u {loc} napreduje sporo: uređaj u regionalnom središtu ({city}) radi, ali manja naselja još nemaju kanalizaciju.",
    "Jedan od najvažnijih zadataka u {loc} jest zaštita voda, jer se rijeke i jezera koriste i za navodnjavanje i za ribarstvo.",
    "Mjerenja pokazuju da je onečišćenje voda u {loc} manje nego prije deset godina, ponajviše zahvaljujući novim pročistačima.",
]
OTPAD = [
    "Gospodarenje otpadom ostaje slaba točka {gen}: staro odlagalište otpada kod regionalnog središta ({city}) trebalo je biti zatvoreno još prije nekoliko godina.",
    "Recikliranje se u {loc} širi od kućanstva do kućanstva; odvojeno se prikupljaju papir, staklo, plastika i biootpad.",
    "Komunalni otpad iz {gen} i dalje se najčešće odvozi na odlagalište, dok se tek manji dio ponovno upotrebljava.",
    "Građani {gen} pokazuju sve veći interes za recikliranje, a škole organiziraju natjecanja u prikupljanju starog papira.",
]
PROMET = [
    "Promet u {loc} ovisi o cestama i o stanju prometne infrastrukture, a posebno treba ulagati u {infra}.",
    "Javni prijevoz u {loc} temelji se na autobusima; redovi vožnje prilagođeni su školskoj godini i turističkoj sezoni.",
    "Cestovni promet u {loc} ljeti se udvostručuje, pa raste i onečišćenje zraka uz glavne prometnice.",
    "Ulaganja u {infra} trebala bi u {loc} smanjiti gužve i povećati sigurnost prometa.",
    "Željeznički promet u {loc} godinama je zapostavljen, iako bi vlak mogao preuzeti dio tereta s cesta.",
]
POLJO = [
    "Poljoprivreda u {loc} daje {crops}; obiteljska poljoprivredna gospodarstva čine veliku većinu proizvođača.",
    "Ekološka poljoprivreda u {loc} bilježi stalni rast, a potpora poljoprivredi iz fondova Europske unije olakšava prijelaz na nove metode.",
    "Poljoprivrednici iz {gen} upozoravaju da klimatske promjene donose sve duže suše i da bez navodnjavanja urod postaje neizvjestan.",
    "Na tržnicama {gen} kupci traže {crops}, a cijena hrane u posljednje je dvije godine znatno porasla.",
    "Ruralni razvoj {gen} ovisi o mladim obiteljima koje ostaju na selu i o tome hoće li ondje imati škole, ambulante i internet.",
]
TURIZAM = [
    "Turizam u {loc} raste, a ruralni turizam pokazuje da gosti dolaze i izvan ljetne sezone.",
    "Nautički turizam i kruzeri donose prihode, ali i pritisak na okoliš, pa se u {loc} traži ravnoteža između zarade i zaštite prirode.",
    "Zaštita prirode u {loc} povezana je s turizmom: posjetitelji dolaze zbog čistih rijeka, šuma i mirnih sela.",
    "Turistička sezona u {loc} počinje sve ranije, pa lokalne vlasti planiraju nova parkirališta i bolji javni prijevoz.",
]
SKOLE = [
    "Osnovne škole u {loc} uvode ekološki odgoj, a učenici s nastavnicima obilaze rijeke, šume i odlagališta.",
    "Srednje škole u regionalnom središtu ({city}) surađuju sa sveučilištem i pozivaju studente da učenicima predstave svoja istraživanja.",
    "Obrazovanje odraslih u {loc} usmjereno je na poljoprivrednike i turističke djelatnike, koji uče o održivom razvoju i stranim jezicima.",
    "Učenici iz {gen} sve češće uče njemački jezik i engleski jezik, jer ih turizam i rad u inozemstvu na to potiču.",
]
ENERGIJA = [
    "Obnovljivi izvori energije u {loc} još su skromni: nekoliko sunčanih elektrana na krovovima škola i jedna vjetroelektrana u planu.",
    "Cijena energije u {loc} opterećuje kućanstva i poduzeća, pa općine potiču ugradnju sunčanih kolektora.",
    "Šume {gen} važne su za klimu i za gospodarstvo, ali šumski požari i nekontrolirana sječa drva ugrožavaju ih svake godine.",
    "Energetska politika {gen} oslanja se na uštede: obnova zgrada i bolja izolacija smanjuju potrošnju energije.",
]
TOPICS = [("Voda", VODA), ("Otpad", OTPAD), ("Promet", PROMET), ("Poljoprivreda", POLJO),
          ("Turizam", TURIZAM), ("Obrazovanje", SKOLE), ("Energija i šume", ENERGIJA)]

INTRO = """
# Izvješće o stanju okoliša, poljoprivrede i prometa u hrvatskim regijama
> Lumo, primjer dokumenta 3 (dulji dokument)
## Uvod
Ovo izvješće opisuje stanje okoliša, poljoprivrede, prometa, turizma i obrazovanja u dvadeset i dvije hrvatske regije. Podaci su prikupljeni iz izvješća gradova i općina, iz razgovora s poljoprivrednicima, ribarima, nastavnicima i turističkim djelatnicima te iz mjerenja kakvoće zraka i vode. Cilj izvješća nije ocjenjivati regije nego pokazati gdje su promjene najpotrebnije i gdje su se dobra rješenja već pokazala uspješnima.
Hrvatska je zemlja velikih razlika. Primorske regije žive od turizma, pomorskog prometa i ribarstva, kontinentalne od ratarstva, stočarstva i industrije, a planinske od šumarstva i malih obiteljskih gospodarstava. Zajedničko im je da se sve suočavaju s klimatskim promjenama, s odlaskom mladih i s potrebom da gospodarski rast uskladimo sa zaštitom okoliša.
Otkad je Hrvatska postala članica Europske unije, regije mogu računati na sredstva europskih fondova. Ulaganja u pročišćavanje otpadnih voda, u gospodarenje otpadom, u javni prijevoz i u obnovljive izvore energije financirana su najvećim dijelom tim novcem. Prelazak s kune na euro olakšao je poslovanje s europskim partnerima, ali je dio građana osjetio i rast cijena.
"""

END = """
## Zaključak
Pregled regija pokazuje da su problemi slični, a rješenja različita. Gdje su gradovi i općine zajedno s građanima planirali gospodarenje otpadom, recikliranje je brzo postalo navika. Gdje su škole uključile roditelje i lokalne udruge, ekološki odgoj prešao je iz učionice u svakodnevni život. Gdje su poljoprivrednici dobili savjete i potporu, ekološka poljoprivreda i navodnjavanje povećali su urod i prihode.
Najviše posla ostaje u prometu i u zaštiti voda. Ceste su preopterećene, javni prijevoz izvan velikih gradova rijedak je, a željeznički promet čeka obnovu. Vodovodna mreža gubi previše vode, a mnoga naselja još nemaju kanalizaciju ni pročistač. Ta ulaganja skupa su i dugotrajna, ali bez njih ni turizam ni poljoprivreda neće moći rasti.
Izvješće završavamo preporukom da se podaci prikupljaju svake godine na isti način, kako bi se promjene mogle pratiti i uspoređivati. Samo tako održivi razvoj neće ostati riječ iz strateških dokumenata, nego će postati mjerljiv cilj svake regije.
"""


def report():
    rng = random.Random(2024)  # fixed, so that the file only changes when the texts do
    lines = INTRO.strip().split("\n")
    for region, loc, gen, crops, city, infra in REGIONS:
        lines.append("## " + region)
        values = dict(loc=loc, gen=gen, crops=crops, city=city, infra=infra)
        for topic, sentences in TOPICS:
            picked = rng.sample(sentences, 3)
            text = " ".join(s.format(**values) for s in picked)
            text = text[0].upper() + text[1:]
            lines.append(text)
        lines.append("Sažetak za regiju: najvažniji zadaci u %s su zaštita voda, *recikliranje* "
                     "i bolji javni prijevoz, a poljoprivreda %s ponajviše daje %s." % (loc, gen, crops))
    lines += END.strip().split("\n")
    return lines


def main():
    out = os.path.join(HERE, "documents")
    os.makedirs(out, exist_ok=True)
    for name, lines in (("zastita-voda.xml", VODE.strip().split("\n")),
                        ("obrazovanje-za-odrzivi-razvoj.xml", SKOLA.strip().split("\n")),
                        ("izvjesce-o-regijama.xml", report())):
        text = document(lines)
        with open(os.path.join(out, name), "w", encoding="utf-8", newline="\n") as f:
            f.write(text)
        words = len(re.findall(r"\w+", re.sub(r"<[^>]*>", " ", text.split("<styles>")[0])))
        print("%s: %d words" % (name, words))


if __name__ == "__main__":
    main()
