#include "recorder/grabador.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <locale>
#include <sstream>

namespace {

// Text is handed to the file in pieces of about this size.
constexpr std::streamoff bloque = 64 * 1024;

// Bytes copied, not dereferenced: a probe's position may be unaligned.
template <class T>
T lee(const unsigned char* direccion) {
  T valor;
  std::memcpy(&valor, direccion, sizeof valor);
  return valor;
}

bool escribe_todo(int fd, const std::string& texto) {
  const char* p = texto.data();
  std::size_t queda = texto.size();
  while (queda > 0) {
    const ssize_t n = write(fd, p, queda);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    queda -= static_cast<std::size_t>(n);
  }
  return true;
}

// A new file of a name nobody holds, beside the data file; O_EXCL never follows a link.
int crea_temporal(const std::string& nombre, std::string& temporal) {
  static std::atomic<unsigned> serie{0};
  for (int intento = 0; intento < 100; ++intento) {
    temporal = nombre + ".tmp." + std::to_string(getpid()) + "." + std::to_string(serie.fetch_add(1));
    const int fd = open(temporal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd != -1 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

Grabador::Grabador(unsigned muestreo, int id, tipo_proceso proceso_grabador, bool numerar_archivos,
                   unsigned limite)
    : Dispositivo(muestreo, id), proceso(proceso_grabador), numerar(numerar_archivos), limite_kb(limite) {}

Grabador::~Grabador() {}

int Grabador::registrar(Conector_rec* conector) {
  if (conector == nullptr) return -1;
  for (Conector_rec* c : conectores)
    if (c == conector) return -2;
  conectores.push_back(conector);
  return 0;
}

void Grabador::rutina() {
  actualizar_datos();
  filas_creadas.store(0);
  limite_alcanzado.store(false);
  total_datos.store(0);
  inicio.fetch_add(1);
  while (obtiene_ejecucion()) Grabador::actualiza();
  if (!sondas.empty()) archivo();
}

void Grabador::actualizar_datos() {
  // Gathered before mtx_sondas: never two locks at once.
  std::vector<std::vector<plantilla_datos_rec>> listas;
  for (Conector_rec* c : conectores) listas.push_back(c->obtener_datos());
  std::uint32_t cuenta[5] = {0, 0, 0, 0, 0};
  {
    std::lock_guard<std::mutex> bloqueo(mtx_sondas);
    sondas.clear();
    colas_float.clear();
    colas_double.clear();
    colas_int.clear();
    colas_char.clear();
    colas_bool.clear();
    for (const std::vector<plantilla_datos_rec>& lista : listas) {
      for (const plantilla_datos_rec& s : lista) {
        sondas.push_back(s);
        switch (s.tipo) {
          case dato_float: colas_float.emplace_back(); break;
          case dato_double: colas_double.emplace_back(); break;
          case dato_int: colas_int.emplace_back(); break;
          case dato_char: colas_char.emplace_back(); break;
          case dato_bool: colas_bool.emplace_back(); break;
          default: continue;  // no queue, not counted
        }
        ++cuenta[s.tipo];
      }
    }
  }
  ifloat.store(cuenta[dato_float]);
  idouble.store(cuenta[dato_double]);
  iint.store(cuenta[dato_int]);
  ichar.store(cuenta[dato_char]);
  ibool.store(cuenta[dato_bool]);
}

// One row: one mailbox copy per connector, one push per probe; no file, no allocation
// but the queues' own growth.
int Grabador::actualiza() {
  const bool ventana = limite_alcanzado.load();
  const Conector_rec* refrescado = nullptr;
  std::size_t k[5] = {0, 0, 0, 0, 0};
  for (const plantilla_datos_rec& s : sondas) {
    // A connector's probes are consecutive: one refresh, just before its first probe.
    if (s.origen != refrescado) {
      s.origen->recoleccion();
      refrescado = s.origen;
    }
    switch (s.tipo) {
      case dato_float: colas_float[k[0]++].guarda(lee<float>(s.direccion), ventana); break;
      case dato_double: colas_double[k[1]++].guarda(lee<double>(s.direccion), ventana); break;
      case dato_int: colas_int[k[2]++].guarda(lee<std::int32_t>(s.direccion), ventana); break;
      case dato_char: colas_char[k[3]++].guarda(lee<char>(s.direccion), ventana); break;
      // The byte itself, never a C++ bool read from memory: any value but 0 is true.
      case dato_bool: colas_bool[k[4]++].guarda(lee<unsigned char>(s.direccion) != 0, ventana); break;
    }
  }
  if (!ventana) {
    const std::uint64_t filas = filas_creadas.load() + 1;
    filas_creadas.store(filas);
    total_datos.store(filas * tamano_fila());
    const std::uint64_t limite = std::uint64_t{limite_kb.load()} * 1024;
    // A total equal to the limit is still within it.
    if (limite != 0 && limite < total_datos.load()) limite_alcanzado.store(true);
  }
  return Dispositivo::actualiza();
}

std::uint64_t Grabador::tamano_fila() const {
  return std::uint64_t{ifloat.load()} * Conector_rec::obtiene_sizeof(dato_float) +
         std::uint64_t{idouble.load()} * Conector_rec::obtiene_sizeof(dato_double) +
         std::uint64_t{iint.load()} * Conector_rec::obtiene_sizeof(dato_int) +
         std::uint64_t{ichar.load()} * Conector_rec::obtiene_sizeof(dato_char) +
         std::uint64_t{ibool.load()} * Conector_rec::obtiene_sizeof(dato_bool);
}

std::string Grabador::nombre_archivo() const {
  std::string nombre = proceso == 0 ? "CONTROL" : proceso == 1 ? "PLANTA" : "DESCONOCIDO";
  nombre += "_ID" + std::to_string(obtiene_id());
  if (numerar.load()) nombre += "_" + std::to_string(inicio.load());
  return nombre + ".dat";
}

void Grabador::archivo() {
  if (filas_creadas.load() == 0) return;
  const std::string nombre = nombre_archivo();
  if (!escribe_archivo(nombre)) std::cerr << "ERROR: No se pudo escribir el archivo de datos " << nombre << "\n";
  colas_float.clear();
  colas_double.clear();
  colas_int.clear();
  colas_char.clear();
  colas_bool.clear();
  filas_creadas.store(0);
}

// Written whole to a new file, then renamed onto the name: a failed write leaves the
// previous run's file as it was, and a link planted at the name is replaced, never
// followed.
bool Grabador::escribe_archivo(const std::string& nombre) {
  std::string temporal;
  const int fd = crea_temporal(nombre, temporal);
  if (fd == -1) return false;
  bool escrito = escribe_texto(fd, nombre) && fsync(fd) == 0;
  escrito = close(fd) == 0 && escrito;
  escrito = escrito && std::rename(temporal.c_str(), nombre.c_str()) == 0;
  if (!escrito) unlink(temporal.c_str());
  return escrito;
}

bool Grabador::escribe_texto(int fd, const std::string& nombre) {
  std::ostringstream texto;
  // The same digits whatever locale the process was given.
  texto.imbue(std::locale::classic());
  texto << "# " << nombre << "\n#Tiempo";
  for (std::size_t i = 0; i < sondas.size(); ++i) {
    // A probe of no known type has no values, so no column either.
    if (Conector_rec::obtiene_sizeof(sondas[i].tipo) == 0) continue;
    texto << "\t\t";
    if (sondas[i].etiqueta.empty())
      texto << i;
    else
      texto << sondas[i].etiqueta;
  }
  texto << "\n";
  const float periodo = obtiene_period();
  const std::uint64_t filas = filas_creadas.load();
  float t = 0.0f;
  for (std::uint64_t fila = 0; fila < filas; ++fila) {
    texto << static_cast<double>(t);
    escribe_valores(texto, fila);
    texto << "\n";
    // Summed in single precision: the column counts kept periods, drift included.
    t = t + periodo;
    if (texto.tellp() >= bloque) {
      if (!escribe_todo(fd, texto.str())) return false;
      texto.str(std::string());
    }
  }
  return escribe_todo(fd, texto.str());
}

void Grabador::escribe_valores(std::ostream& texto, std::uint64_t fila) const {
  std::size_t k[5] = {0, 0, 0, 0, 0};
  for (const plantilla_datos_rec& s : sondas) {
    switch (s.tipo) {
      case dato_float: texto << "\t\t" << static_cast<double>(colas_float[k[0]++][fila]); break;
      case dato_double: texto << "\t\t" << colas_double[k[1]++][fila]; break;
      case dato_int: texto << "\t\t" << colas_int[k[2]++][fila]; break;
      // The byte itself, whatever its value.
      case dato_char: texto << "\t\t" << colas_char[k[3]++][fila]; break;
      case dato_bool: texto << "\t\t" << (colas_bool[k[4]++][fila] ? 1 : 0); break;
    }
  }
}

void Grabador::propiedades() {
  std::cout << "\n\n-------- PROPIEDADES DEL GRABADOR -----------------------------------\n\n";
  std::cout << "\nTAMAÑOS DATOS float:" << Conector_rec::obtiene_sizeof(dato_float)
            << " double:" << Conector_rec::obtiene_sizeof(dato_double)
            << " int:" << Conector_rec::obtiene_sizeof(dato_int)
            << " char:" << Conector_rec::obtiene_sizeof(dato_char)
            << " bool:" << Conector_rec::obtiene_sizeof(dato_bool);
  std::cout << "\nifloat: " << ifloat.load() << " idouble: " << idouble.load() << " iint: " << iint.load()
            << " ichar: " << ichar.load() << " ibool: " << ibool.load() << " Nº conectores:" << conectores.size();
  std::cout << "\n\nNº Inicio: " << inicio.load() << " Filas creadas: " << filas_creadas.load()
            << " Total datos: " << static_cast<double>(total_datos.load()) / 1024.0 << " Kbytes"
            << " Límite: " << limite_kb.load() << " Kbytes\n\n";
  {
    std::lock_guard<std::mutex> bloqueo(mtx_sondas);
    for (std::size_t k = 0; k < sondas.size(); ++k) {
      const plantilla_datos_rec& s = sondas[k];
      std::cout << "Sonda: " << k + 1 << " ---> id:" << s.id << "\tpos:" << s.pos
                << "\tTipo:" << static_cast<std::int32_t>(s.tipo) << "\tio:" << (s.io ? 1 : 0)
                << "\tEtiqueta:" << s.etiqueta << "\n";
    }
  }
  std::cout << "\n\n---------------------------------------------------------------------\n\n\n";
}

void Grabador::propiedades_base() { Dispositivo::propiedades_base(); }
